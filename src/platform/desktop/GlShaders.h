#pragma once
// GLSL 3.30 sources of the renderer's programs, by the shader names of
// platform/render/Material.h plus the renderer's own internal programs.
namespace plat::desktop::glsl {

// Meshes: world position, normal and texture coordinates.
extern const char* const kMeshVertex;
extern const char* const kSkinnedMeshVertex;
extern const char* const kLitFragment;
extern const char* const kUnlitFragment;
// A full-screen triangle from the vertex number (no buffers).
extern const char* const kFullscreenVertex;
extern const char* const kSkyboxFragment;
extern const char* const kBlitFragment;
extern const char* const kPostFragment;
extern const char* const kBloomPrefilterFragment;
extern const char* const kBlurFragment;
// Camera-facing particle quads built on the CPU.
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
// World-space interface quads (same vertices as particles), colours and
// images as authored in sRGB.
extern const char* const kWorldUiFragment;

}  // namespace plat::desktop::glsl
