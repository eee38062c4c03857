// The renderer's fog and mirror-surface programs: the height-and-distance
// fog that passes draw over a camera's colour by its depth, and mirror
// surfaces that show their reflection texture at screen positions.
#include <GL/glew.h>

#include <algorithm>

#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/GlShaders.h"

namespace plat::desktop {

namespace {

// The fog reads the scene's depth, rebuilds each pixel's camera-space point
// with the camera's own inverse projection (oblique mirror projections
// included) and its world point with the inverse view. Fog grows with the
// distance between fogStart and fogEnd (shaped by the power) and is
// thickest at baseHeight, thinning over fogHeight with feathered edges;
// heightInfluence blends between pure distance fog and the height layer.
const char* const kFogFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform sampler2D uDepth;
uniform vec4 uScaleBias;
uniform mat4 uInverseProjection;
uniform mat4 uCameraToWorld;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
uniform float uIntensity;
uniform float uDistanceScale;
uniform float uDistancePower;
uniform float uBaseHeight;
uniform float uFogHeight;
uniform float uHeightFeather;
uniform float uHeightInfluence;
out vec4 fragColor;
void main() {
    vec4 scene = texture(uSource, vUv * uScaleBias.xy + uScaleBias.zw);
    float depth = texture(uDepth, vUv).r;
    vec4 view = uInverseProjection * vec4(vUv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    view /= view.w;
    vec3 world = (uCameraToWorld * vec4(view.xyz, 1.0)).xyz;
    float distance = length(view.xyz) * uDistanceScale;
    float byDistance = clamp((distance - uFogStart) / (uFogEnd - uFogStart), 0.0, 1.0);
    byDistance = pow(byDistance, uDistancePower);
    float above = world.y - uBaseHeight;
    float byHeight = 1.0 - smoothstep(-uHeightFeather, uFogHeight + uHeightFeather, above);
    float amount = clamp(uIntensity * byDistance * mix(1.0, byHeight, uHeightInfluence), 0.0, 1.0);
    fragColor = vec4(mix(scene.rgb, uFogColor, amount), scene.a);
}
)";

// The reflection texture at the pixel's place on the screen: the mirror
// camera saw exactly what the surface reflects there.
const char* const kMirrorFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uMirrorTex;
uniform vec2 uTargetSize;
uniform vec4 uBaseColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uMirrorTex, gl_FragCoord.xy / uTargetSize).rgb, 1.0) * uBaseColor;
}
)";

// Property ids are looked up once at start-up, so the draws below work with integers instead of
// names.
const int kFogColorId = PropertyToId("_FogColor");
const int kFogStartId = PropertyToId("_FogStart");
const int kFogEndId = PropertyToId("_FogEnd");
// The two fog paths read different intensity properties: procedural draws use this one, blits the
// next.
const int kIntensityId = PropertyToId("_Intensity");
const int kFogIntensityId = PropertyToId("_FogIntensity");
const int kDistanceScaleId = PropertyToId("_DistanceScale");
const int kDistancePowerId = PropertyToId("_DistancePower");
const int kBaseHeightId = PropertyToId("_BaseHeight");
const int kFogHeightId = PropertyToId("_FogHeight");
const int kHeightFeatherId = PropertyToId("_HeightFeather");
const int kHeightInfluenceId = PropertyToId("_HeightInfluence");
const int kBlitScaleBiasId = PropertyToId("_BlitScaleBias");
const int kMirrorBaseColorId = PropertyToId("_BaseColor");

}  // namespace

// Called from the constructor after the main programs have compiled; the first failure ends the
// chain and makes the renderer report itself as not usable.
bool GlRenderer::CompileFeaturePrograms() {
    return Compile(fog, glsl::kFullscreenVertex, kFogFragment, "HorizontalFog") &&
           Compile(mirror, glsl::kMeshVertex, kMirrorFragment, "Mirror");
}

// A program that was not created has id 0 and is skipped.
void GlRenderer::DeleteFeaturePrograms() {
    for (Program* p : {&fog, &mirror})
        if (p->id) glDeleteProgram(p->id);
}

// Draws fog over source into target, using the depth texture of the innermost camera. Both fog
// paths end here. Without a camera, a source texture or a target that resolves, nothing is drawn
// and no state changes.
void GlRenderer::DrawFog(const RenderTargetHandle& target, unsigned source, Vector4 scaleBias, const FogValues& v) {
    if (frames.empty() || !source) return;
    Frame& f = frames.back();
    CameraTarget& camera = *f.target;
    Bound to = Resolve(target);
    if (!to.fbo) return;
    // The camera colour is written through its spare buffer, whose depth
    // attachment comes off while the fog samples that depth.
    unsigned fbo = to.isCameraColor ? camera.fbo[1 - camera.current] : to.fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // OpenGL leaves it undefined to sample a texture attached to the framebuffer being drawn to.
    // Other targets have an attachment of their own, so theirs stays.
    if (to.isCameraColor) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glViewport(0, 0, to.width, to.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(fog.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform1i(fog.U("uSource"), 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, camera.depth);
    glUniform1i(fog.U("uDepth"), 1);
    glUniform4f(fog.U("uScaleBias"), scaleBias.x, scaleBias.y, scaleBias.z, scaleBias.w);
    // The camera's own matrices turn a depth sample back into a point. The temporary inverse lives
    // until the call returns, which is long enough because OpenGL copies the values.
    glUniformMatrix4fv(fog.U("uInverseProjection"), 1, GL_FALSE, f.data->projection.Inverse().m);
    glUniformMatrix4fv(fog.U("uCameraToWorld"), 1, GL_FALSE, f.data->view.Inverse().m);
    // The scene colour is linear at this stage, so the fog colour is converted before the two are
    // mixed.
    Color c = ToLinear(v.color);
    glUniform3f(fog.U("uFogColor"), c.r, c.g, c.b);
    glUniform1f(fog.U("uFogStart"), v.start);
    glUniform1f(fog.U("uFogEnd"), v.end);
    glUniform1f(fog.U("uIntensity"), v.intensity);
    glUniform1f(fog.U("uDistanceScale"), v.distanceScale);
    glUniform1f(fog.U("uDistancePower"), v.distancePower);
    glUniform1f(fog.U("uBaseHeight"), v.baseHeight);
    glUniform1f(fog.U("uFogHeight"), v.height);
    glUniform1f(fog.U("uHeightFeather"), v.feather);
    glUniform1f(fog.U("uHeightInfluence"), v.heightInfluence);
    // The core profile needs a vertex array bound even though the fullscreen vertex shader takes
    // no attributes.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    // Unit 0 is made active again because code elsewhere binds textures without choosing a unit
    // first.
    glActiveTexture(GL_TEXTURE0);
    // Put the shared depth back on the buffer just written, then make that buffer the current
    // colour. Without the swap, later passes would go on reading the picture without fog.
    if (to.isCameraColor) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, camera.depth, 0);
        camera.current = 1 - camera.current;
    }
    // Comes after the swap, so a camera-colour handle now resolves to the fogged buffer.
    Bind(f.bound);
}

// Fog from a procedural draw command: values come from the command's property block first and the
// material second, and the result goes to the target bound at that moment.
void GlRenderer::DrawFogProcedural(const RenderCommand& c) {
    if (!c.material) return;
    const Material& m = *c.material;
    const MaterialPropertyBlock* block = &c.properties;
    auto value = [&](int id) { return PropertyOf(m, block, id).x; };
    Vector4 color = PropertyOf(m, block, kFogColorId);
    FogValues v;
    v.color = {color.x, color.y, color.z, color.w};
    v.start = value(kFogStartId);
    // The shader divides by end minus start, so end is kept a little above it. With start 10 and
    // end 40, a scaled distance of 25 gives (25 - 10) / 30 = 0.5 before the power is applied; with
    // both at 10, end becomes 10.001.
    v.end = std::max(value(kFogEndId), v.start + 0.001f);
    v.intensity = value(kIntensityId);
    v.distanceScale = value(kDistanceScaleId);
    v.distancePower = value(kDistancePowerId);
    v.baseHeight = value(kBaseHeightId);
    v.height = value(kFogHeightId);
    v.feather = value(kHeightFeatherId);
    v.heightInfluence = value(kHeightInfluenceId);
    // Looked up before DrawFog binds its own textures, because the lookup may upload an image and
    // change the bindings.
    unsigned source = SamplerTexture(m, block, "_BlitTexture", true);
    DrawFog(frames.back().bound, source, PropertyOf(m, block, kBlitScaleBiasId), v);
}

// Fog from a blit command. It reads fewer properties than the procedural path: distance scale,
// power and the height settings keep the defaults of FogValues, and the source is sampled whole.
void GlRenderer::BlitFog(const RenderCommand& c) {
    Bound src = Resolve(c.source);
    if (!src.texture || !c.material) return;
    const Material& m = *c.material;
    Color color = m.GetColor(kFogColorId);
    FogValues v;
    v.color = color;
    v.start = m.GetFloat(kFogStartId);
    v.end = std::max(m.GetFloat(kFogEndId), v.start + 0.01f);
    v.intensity = m.GetFloat(kFogIntensityId);
    DrawFog(c.target, src.texture, {1, 1, 0, 0}, v);
}

// Called from inside DrawRenderers, whose blend and depth state it inherits. No normal matrix or
// lights are sent, since the fragment shader takes its colour from the reflection texture and the
// tint alone.
void GlRenderer::DrawMirrorSurface(const Frame& f, const DrawRequest& d) {
    const Material& m = *d.material;
    glUseProgram(mirror.id);
    glUniformMatrix4fv(mirror.U("uModel"), 1, GL_FALSE, d.localToWorld.m);
    glUniformMatrix4fv(mirror.U("uViewProjection"), 1, GL_FALSE, f.viewProjection.m);
    // The mesh vertex shader is shared with the lit and unlit programs; scale 1 and offset 0 leave
    // the texture coordinates as they are.
    glUniform4f(mirror.U("uBaseMapST"), 1, 1, 0, 0);
    // The shader divides the pixel position by this size, so it must be that of the camera target
    // being drawn: pixel 320 of 1280 samples at 0.25.
    glUniform2f(mirror.U("uTargetSize"), static_cast<float>(f.target->width), static_cast<float>(f.target->height));
    Vector4 tint = PropertyOf(m, d.properties, kMirrorBaseColorId);
    Color linear = ToLinear({tint.x, tint.y, tint.z, tint.w});
    glUniform4f(mirror.U("uBaseColor"), linear.r, linear.g, linear.b, linear.a);
    glActiveTexture(GL_TEXTURE0);
    // The lookup runs before the outer bind, so any binding it makes while creating a texture is
    // replaced by the right one.
    glBindTexture(GL_TEXTURE_2D, SamplerTexture(m, d.properties, "_MirrorTex", true));
    glUniform1i(mirror.U("uMirrorTex"), 0);
    GpuMesh& gm = MeshFor(d.mesh);
    glBindVertexArray(gm.vao);
    glDrawElements(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += gm.indexCount / 3;
}

}  // namespace plat::desktop
