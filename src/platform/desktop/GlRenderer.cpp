/*
 * Draws the render pipeline's cameras with OpenGL and puts the result on the window. BeginFrame
 * clears a linear screen image; between BeginCamera and EndCamera a camera draws into its own
 * half-float target, and EndCamera copies that into a render texture or the screen image; EndFrame
 * encodes the screen image for display and calls the overlay. Cameras may nest, so their state
 * sits on a stack whose top the drawing methods use. Effects read the current colour buffer, write
 * the spare one and swap the two. GPU copies of meshes and textures are cached by address or path,
 * with weak owners exposing reused addresses.
 */
#include "platform/desktop/GlRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/desktop/GlShaders.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace plat::desktop {

namespace {

// The sRGB decoding curve: linear near black, a power above it. 0.5 becomes about 0.214, 1 stays
// 1, and brighter values simply continue along the power.
float ChannelToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

void SetColor3(int location, Color c) { glUniform3f(location, c.r, c.g, c.b); }
void SetColor4(int location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

// Works on the texture bound to the active unit. Setting the minifying filter is required, not
// cosmetic: OpenGL's default expects mipmaps, and a texture with a single level would count as
// incomplete.
void SetWrapAndFilter(FilterMode filter, TextureWrapMode wrap) {
    GLint f = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint w = wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
}

// Allocates storage without contents and leaves the texture bound; RenderTargetFor relies on that
// to replace the filter and wrap set here.
unsigned MakeColorTexture(int w, int h, GLint internalFormat, GLenum type) {
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, GL_RGBA, type, nullptr);
    SetWrapAndFilter(FilterMode::Bilinear, TextureWrapMode::Clamp);
    return t;
}

// Depth is a texture and not a renderbuffer, so that the fog can sample it. Point filtering keeps
// depths of neighbouring surfaces from being blended.
unsigned MakeDepthTexture(int w, int h) {
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    SetWrapAndFilter(FilterMode::Point, TextureWrapMode::Clamp);
    return t;
}

// Leaves the new framebuffer bound, so callers must bind the one they want before drawing. A depth
// of 0 means no depth attachment.
unsigned MakeFbo(unsigned color, unsigned depth) {
    unsigned fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    return fbo;
}

// Normals need the inverse transpose to stay perpendicular under uneven scale: a model stretched
// by 2 along x scales the x of its normals by 0.5.
Matrix4 NormalMatrixOf(const Matrix4& model) { return model.Inverse().Transpose(); }

void UploadNormalMatrix(int location, const Matrix4& m) {
    // The upper-left 3x3 of a column-major 4x4 matrix; entries 3, 7 and 11 belong to the bottom
    // row and are left out.
    float n[9] = {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]};
    glUniformMatrix3fv(location, 1, GL_FALSE, n);
}

const int kBaseColor = PropertyToId("_BaseColor");
const int kBaseMapST = PropertyToId("_BaseMap_ST");
const int kEmissionColor = PropertyToId("_EmissionColor");
const int kSmoothness = PropertyToId("_Smoothness");
const int kAdditive = PropertyToId("_Additive");

}  // namespace

// Alpha is coverage, not light, and passes through unchanged.
Color ToLinear(Color c) { return {ChannelToLinear(c.r), ChannelToLinear(c.g), ChannelToLinear(c.b), c.a}; }

// ---------------------------------------------------------------------------
// Images

GlImageCache::GlImageCache(Assets& a, Log& l) : assets(a), log(l) {}

// An RGBA8 image, stored top row first, as a mipmapped texture.
unsigned GlImageCache::UploadRgba(const uint8_t* pixels, int width, int height, bool srgb) {
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are tightly packed. This is context-wide state and stays set after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Texture coordinates start at the bottom.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(row * static_cast<size_t>(height));
    // Row 0 of the image goes to the last row of the buffer: with height 4, row 0 lands in row 3
    // and row 3 in row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + row * static_cast<size_t>(y), row,
                    flipped.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
    glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The flag decides wrapping as well as format: sRGB images repeat, so they can be tiled by
    // material scale, and the others clamp at their edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, srgb ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, srgb ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return id;
}

// Gives in-memory pixels a texture, cached by the address of their vector. Contents changed in
// place under the same address are not uploaded again. A null pointer, an empty size or a byte
// count other than width * height * 4 yields 0.
unsigned GlImageCache::Pixels(const std::shared_ptr<const std::vector<uint8_t>>& pixels, int width, int height) {
    // Pictures nobody holds any more give their textures back.
    for (auto it = downloaded.begin(); it != downloaded.end();) {
        // This sweep has to come before the lookup: a new vector may be allocated at the address
        // of a dead one and would otherwise be given the old picture.
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = downloaded.erase(it);
        } else {
            ++it;
        }
    }
    if (!pixels || width <= 0 || height <= 0 || pixels->size() != static_cast<size_t>(width) * height * 4) return 0;
    auto it = downloaded.find(pixels.get());
    if (it != downloaded.end()) return it->second.id;
    Downloaded d{UploadRgba(pixels->data(), width, height, false), pixels};
    downloaded.emplace(pixels.get(), d);
    return d.id;
}

GlImageCache::~GlImageCache() {
    for (auto& [key, e] : images)
        if (e.id) glDeleteTextures(1, &e.id);
    for (auto& [key, id] : solids) glDeleteTextures(1, &id);
    for (auto& [key, d] : downloaded) glDeleteTextures(1, &d.id);
}

// Loads an image once per path and colour space, so the same file used both ways takes two
// textures. Width and height are optional outputs.
unsigned GlImageCache::Get(const std::string& path, bool srgb, int* width, int* height) {
    auto key = std::make_pair(path, srgb);
    auto it = images.find(key);
    if (it == images.end()) {
        Entry e;
        RgbaImage image;
        auto bytes = assets.ReadText(path);
        if (bytes && DecodeImage({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, image)) {
            e.id = UploadRgba(image.pixels.data(), image.width, image.height, srgb);
            e.width = image.width;
            e.height = image.height;
        } else {
            log.Warn("Image " + path + " could not be decoded");
        }
        // Failures are stored too, with no texture. The warning therefore appears once per key,
        // and the file is not read again on later calls.
        it = images.emplace(key, e).first;
    }
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return it->second.id;
}

// One-pixel textures stand in for plain colours, so shaders need no untextured variant. Colours
// are cached after rounding to 8 bits per channel; opaque red, for instance, has the key
// 0xFF0000FF.
unsigned GlImageCache::Solid(Color c) {
    Color32 b = Color32::FromColor(c);
    uint32_t key = static_cast<uint32_t>(b.r) | static_cast<uint32_t>(b.g) << 8 | static_cast<uint32_t>(b.b) << 16 |
                   static_cast<uint32_t>(b.a) << 24;
    auto it = solids.find(key);
    if (it != solids.end()) return it->second;
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    uint8_t px[4] = {b.r, b.g, b.b, b.a};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    SetWrapAndFilter(FilterMode::Point, TextureWrapMode::Repeat);
    solids.emplace(key, id);
    return id;
}

// ---------------------------------------------------------------------------
// Set-up

int GlRenderer::Program::U(const char* name) {
    // Missing uniforms are cached as well, as -1, which OpenGL's uniform calls ignore. Setting a
    // uniform the linker dropped is therefore harmless.
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    int loc = glGetUniformLocation(id, name);
    locations.emplace(name, loc);
    return loc;
}

// Compiles and links one program and logs the driver's message on failure. The same fragment
// source may be paired with different vertex shaders, as the skinned variants do.
bool GlRenderer::Compile(Program& p, const char* vertex, const char* fragment, const char* name) {
    auto stage = [&](GLenum type, const char* src) -> unsigned {
        unsigned s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        int okay = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &okay);
        if (!okay) {
            char text[2048] = {};
            glGetShaderInfoLog(s, sizeof text - 1, nullptr, text);
            log.Error(std::string("Shader ") + name + " does not compile: " + text);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    unsigned vs = stage(GL_VERTEX_SHADER, vertex), fs = stage(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) return false;
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    // An attached shader is only marked here and is freed together with its program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    int linked = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        char text[2048] = {};
        glGetProgramInfoLog(p.id, sizeof text - 1, nullptr, text);
        log.Error(std::string("Shader ") + name + " does not link: " + text);
        return false;
    }
    return true;
}

GlRenderer::GlRenderer(World& w, Assets& a, Log& l) : world(w), assets(a), log(l), images(a, l) {
    using namespace glsl;
    // The chain stops at the first failure; programs after it are not created, and the client
    // checks the outcome before using the renderer.
    ok = Compile(lit, kMeshVertex, kLitFragment, "Lit") && Compile(unlit, kMeshVertex, kUnlitFragment, "Unlit") &&
         Compile(skybox, kFullscreenVertex, kSkyboxFragment, "Skybox") &&
         Compile(blit, kFullscreenVertex, kBlitFragment, "Blit") && Compile(post, kFullscreenVertex, kPostFragment, "Post") &&
         Compile(bloomPrefilter, kFullscreenVertex, kBloomPrefilterFragment, "Bloom") &&
         Compile(blur, kFullscreenVertex, kBlurFragment, "Blur") &&
         Compile(particles, kParticleVertex, kParticleFragment, "Particles") &&
         Compile(worldUi, kParticleVertex, kWorldUiFragment, "WorldUi") &&
         Compile(litSkinned, kSkinnedMeshVertex, kLitFragment, "Lit (skinned)") &&
         Compile(unlitSkinned, kSkinnedMeshVertex, kUnlitFragment, "Unlit (skinned)");
    ok = ok && CompileFeaturePrograms();
    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    // Nine floats per vertex: position at 0, texture coordinates at 3, colour at 5. DrawParticles
    // and DrawWorldUi both fill this buffer and divide their float count by 9, so a change of
    // layout must reach both of them and their shared vertex shader.
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
}

// Needs the OpenGL context to be current, which is why the client releases the renderer before its
// window.
GlRenderer::~GlRenderer() {
    for (Program* p : {&lit, &unlit, &skybox, &blit, &post, &bloomPrefilter, &blur, &particles, &worldUi})
        if (p->id) glDeleteProgram(p->id);
    for (Program* p : {&litSkinned, &unlitSkinned})
        if (p->id) glDeleteProgram(p->id);
    DeleteFeaturePrograms();
    for (auto& [key, m] : meshes) DeleteGpuMesh(m);
    for (auto& [key, m] : skinnedMeshes) DeleteGpuMesh(m);
    for (auto& [key, t] : renderTargets) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.texture);
        if (t.depth) glDeleteTextures(1, &t.depth);
    }
    for (auto& t : cameraTargets) {
        glDeleteFramebuffers(2, t->fbo);
        glDeleteTextures(2, t->color);
        glDeleteTextures(1, &t->depth);
        // The bloom pair exists only if bloom was drawn for this target.
        if (t->bloom[0]) {
            glDeleteFramebuffers(2, t->bloomFbo);
            glDeleteTextures(2, t->bloom);
        }
    }
    if (screenFbo) {
        glDeleteFramebuffers(1, &screenFbo);
        glDeleteTextures(1, &screenColor);
    }
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &particleVao);
    glDeleteBuffers(1, &particleVbo);
}

// Meant for conditions that recur each frame. The text itself is the key, so messages that name
// different materials are logged separately.
void GlRenderer::WarnOnce(const std::string& text) {
    if (std::find(warned.begin(), warned.end(), text) != warned.end()) return;
    warned.push_back(text);
    log.Warn(text);
}

// ---------------------------------------------------------------------------
// Storage

void GlRenderer::EnsureScreen(int w, int h) {
    // The image is rebuilt only when the size changes. It holds linear half-float colour, so
    // cameras can be layered on it before the single sRGB encode in EndFrame.
    if (screenFbo && screenWidth == w && screenHeight == h) return;
    if (screenFbo) {
        glDeleteFramebuffers(1, &screenFbo);
        glDeleteTextures(1, &screenColor);
    }
    screenWidth = w;
    screenHeight = h;
    screenColor = MakeColorTexture(w, h, GL_RGBA16F, GL_HALF_FLOAT);
    screenFbo = MakeFbo(screenColor, 0);
}

// One target per nesting depth, so a camera rendered inside another does not draw over the outer
// one's picture. Cameras at the same depth reuse the target one after the other. The slots are
// pointers because a Frame keeps the target's address while the vector may grow.
GlRenderer::CameraTarget& GlRenderer::TargetFor(int depth, int w, int h) {
    if (static_cast<int>(cameraTargets.size()) <= depth) cameraTargets.resize(static_cast<size_t>(depth) + 1);
    auto& slot = cameraTargets[static_cast<size_t>(depth)];
    if (!slot) slot = std::make_unique<CameraTarget>();
    CameraTarget& t = *slot;
    if (t.width == w && t.height == h) return t;
    if (t.depth) {
        glDeleteFramebuffers(2, t.fbo);
        glDeleteTextures(2, t.color);
        glDeleteTextures(1, &t.depth);
    }
    t.width = w;
    t.height = h;
    t.depth = MakeDepthTexture(w, h);
    // Both colour buffers share one depth texture, so swapping them during an effect keeps the
    // scene's depth for whatever is drawn next.
    for (int i = 0; i < 2; ++i) {
        t.color[i] = MakeColorTexture(w, h, GL_RGBA16F, GL_HALF_FLOAT);
        t.fbo[i] = MakeFbo(t.color[i], t.depth);
    }
    t.current = 0;
    return t;
}

void GlRenderer::EnsureBloom(CameraTarget& t) {
    // Bloom runs at a quarter of the size on each side, 320 x 180 for 1280 x 720. The lower bound
    // of 1 covers targets under 4 pixels. The size is checked here on its own, since TargetFor
    // does not touch the bloom buffers.
    int bw = std::max(1, t.width / 4), bh = std::max(1, t.height / 4);
    if (t.bloom[0] && t.bloomWidth == bw && t.bloomHeight == bh) return;
    if (t.bloom[0]) {
        glDeleteFramebuffers(2, t.bloomFbo);
        glDeleteTextures(2, t.bloom);
    }
    t.bloomWidth = bw;
    t.bloomHeight = bh;
    for (int i = 0; i < 2; ++i) {
        t.bloom[i] = MakeColorTexture(bw, bh, GL_RGBA16F, GL_HALF_FLOAT);
        t.bloomFbo[i] = MakeFbo(t.bloom[i], 0);
    }
}

// Deleting buffer 0 is ignored, so a plain mesh's missing skin buffer is no matter.
void GlRenderer::DeleteGpuMesh(GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteBuffers(1, &g.skinVbo);
}

// A vertex array with the mesh's vertices (position, normal, uv) and
// indices; it stays bound for the caller to add attributes.
GlRenderer::GpuMesh GlRenderer::UploadGeometry(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh g;
    g.owner = mesh;
    g.indexCount = static_cast<int>(mesh->indices.size());
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(MeshVertex)),
                 mesh->vertices.data(), GL_STATIC_DRAW);
    // The index buffer binding is recorded in the vertex array, so it must be made while that
    // array is bound and not be undone before the array is released.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    return g;
}

// Returns the mesh's buffers, uploading them on first use. They are static: vertices edited later
// under the same mesh object do not reach the GPU.
GlRenderer::GpuMesh& GlRenderer::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    auto it = meshes.find(mesh.get());
    // The address alone is not enough, because a new mesh can be allocated where a freed one was.
    // The weak owner tells them apart, and a stale entry is deleted and replaced.
    if (it != meshes.end() && it->second.owner.lock() == mesh) return it->second;
    if (it != meshes.end()) {
        DeleteGpuMesh(it->second);
        meshes.erase(it);
    }
    GpuMesh g = UploadGeometry(mesh);
    glBindVertexArray(0);
    return meshes.emplace(mesh.get(), g).first->second;
}

// A skinned mesh: the plain vertex layout plus bone indices (3) and weights (4).
GlRenderer::GpuMesh& GlRenderer::SkinnedMeshFor(const std::shared_ptr<const Mesh>& mesh, const MeshSkin& skin) {
    auto it = skinnedMeshes.find(mesh.get());
    if (it != skinnedMeshes.end() && it->second.owner.lock() == mesh) return it->second;
    if (it != skinnedMeshes.end()) {
        DeleteGpuMesh(it->second);
        skinnedMeshes.erase(it);
    }
    GpuMesh g = UploadGeometry(mesh);
    std::vector<float> influence;
    influence.reserve(mesh->vertices.size() * 8);
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        // Vertices beyond the skin's list get a default influence, so the buffer still has one
        // record per vertex and the attribute never reads past its end.
        const MeshSkin::Influence in = i < skin.influences.size() ? skin.influences[i] : MeshSkin::Influence{};
        // Bone numbers are stored as floats because the attribute below is a float vector. A
        // record is 8 floats: four bones, then four weights, which start at byte 16.
        for (uint8_t b : in.bone) influence.push_back(static_cast<float>(b));
        for (float w : in.weight) influence.push_back(w);
    }
    glGenBuffers(1, &g.skinVbo);
    // UploadGeometry left the vertex array bound, so these two attributes are added to the same
    // array.
    glBindBuffer(GL_ARRAY_BUFFER, g.skinVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(influence.size() * sizeof(float)), influence.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    return skinnedMeshes.emplace(mesh.get(), g).first->second;
}

void GlRenderer::UploadBones(Program& p, const std::vector<Matrix4>& bones) {
    // The shader's array has a fixed size, so surplus bones are dropped. An empty list returns
    // before bones[0] is touched and leaves the uniform as it was.
    const size_t n = std::min(bones.size(), SkinnedMeshRenderer::kMaxBones);
    if (n == 0) return;
    glUniformMatrix4fv(p.U("uBones"), static_cast<GLsizei>(n), GL_FALSE, bones[0].m);
}

// The OpenGL side of a render texture, or null if there is none or it cannot be created. The
// stored version exposes a texture that was recreated since, for example at another size; its old
// objects are deleted and new ones built.
GlRenderer::GpuTarget* GlRenderer::RenderTargetFor(const std::shared_ptr<RenderTexture>& rt) {
    if (!rt) return nullptr;
    if (!rt->IsCreated() && !rt->Create()) return nullptr;
    auto it = renderTargets.find(rt.get());
    if (it != renderTargets.end() && it->second.owner.lock() == rt && it->second.version == rt->Version())
        return &it->second;
    if (it != renderTargets.end()) {
        glDeleteFramebuffers(1, &it->second.fbo);
        glDeleteTextures(1, &it->second.texture);
        if (it->second.depth) glDeleteTextures(1, &it->second.depth);
        renderTargets.erase(it);
    }
    GpuTarget g;
    g.owner = rt;
    g.version = rt->Version();
    g.width = rt->width;
    g.height = rt->height;
    const RenderTextureFormat format = rt->Descriptor().format;
    g.texture = format == RenderTextureFormat::RGBA16F ? MakeColorTexture(g.width, g.height, GL_RGBA16F, GL_HALF_FLOAT)
                : MakeColorTexture(g.width, g.height, rt->IsSrgb() ? GL_SRGB8_ALPHA8 : GL_RGBA8, GL_UNSIGNED_BYTE);
    // The new texture is still bound, so this replaces the bilinear and clamped defaults with the
    // render texture's own settings.
    SetWrapAndFilter(rt->filter, rt->wrap);
    if (rt->Descriptor().depthBits > 0) g.depth = MakeDepthTexture(g.width, g.height);
    g.fbo = MakeFbo(g.texture, g.depth);
    return &renderTargets.emplace(rt.get(), g).first->second;
}

// Finds the OpenGL name for whichever kind of texture this is: image file or plain colour, render
// texture, or one of the current camera's buffers. When that fails, null included, it returns
// plain white or black, so callers have something to bind.
unsigned GlRenderer::TextureFor(const std::shared_ptr<const Texture>& t, bool blackDefault) {
    if (auto* image = dynamic_cast<const Texture2D*>(t.get())) {
        if (image->path.empty()) return images.Solid(image->solid);
        if (unsigned id = images.Get(image->path, image->srgb)) return id;
    } else if (auto rt = std::dynamic_pointer_cast<RenderTexture>(std::const_pointer_cast<Texture>(t))) {
        if (auto* g = RenderTargetFor(rt)) return g->texture;
    } else if (auto* camera = dynamic_cast<const CameraTargetTexture*>(t.get())) {
        if (unsigned id = Resolve({camera->kind, nullptr}).texture) return id;
    }
    return images.Solid(blackDefault ? Color::Black() : Color::White());
}

// A value in the draw's property block wins over the material. Texture entries under the same id
// are passed over, as they carry no vector.
Vector4 GlRenderer::PropertyOf(const Material& m, const MaterialPropertyBlock* block, int id) const {
    if (block)
        if (auto* p = block->values.Find(id); p && p->kind != PropertyKind::Texture) return p->value;
    return m.GetVector(id);
}

// Search order: property block, material, global texture set by a command buffer, then a plain
// colour. For that last step the shader's declared default overrides the caller's.
unsigned GlRenderer::SamplerTexture(const Material& m, const MaterialPropertyBlock* block, std::string_view name,
                                    bool blackDefault) {
    int id = PropertyToId(name);
    if (block)
        if (auto t = block->GetTexture(id)) return TextureFor(t, blackDefault);
    if (auto t = m.GetTexture(id)) return TextureFor(t, blackDefault);
    // Globals are stored as handles and resolved here, at the time of use, so a global camera
    // colour follows the buffer swaps.
    if (auto g = globalTextures.find(id); g != globalTextures.end()) return Resolve(g->second).texture;
    if (m.GetShader())
        if (auto* d = m.GetShader()->FindProperty(id)) blackDefault = d->blackTexture;
    return images.Solid(blackDefault ? Color::Black() : Color::White());
}

// Turns a handle into framebuffer, texture and size as they are now. Camera handles refer to the
// innermost camera and its current colour buffer, so a result must not be kept across a swap.
// Outside a camera, or for a texture that cannot be created, the result is empty and callers test
// fbo or texture for 0.
GlRenderer::Bound GlRenderer::Resolve(const RenderTargetHandle& h) {
    using Kind = RenderTargetHandle::Kind;
    if ((h.kind == Kind::CameraColor || h.kind == Kind::CameraDepth) && !frames.empty()) {
        CameraTarget& t = *frames.back().target;
        return {t.fbo[t.current], h.kind == Kind::CameraDepth ? t.depth : t.color[t.current], t.width, t.height, true};
    }
    if (h.kind == Kind::Texture)
        if (auto* g = RenderTargetFor(h.texture)) return {g->fbo, g->texture, g->width, g->height, false};
    return {};
}

// Also records the handle as the frame's target, which is what RestoreCameraState and the copies
// return to. An unresolved handle changes nothing.
void GlRenderer::Bind(const RenderTargetHandle& h) {
    Bound b = Resolve(h);
    if (!b.fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, b.fbo);
    glViewport(0, 0, b.width, b.height);
    if (!frames.empty()) frames.back().bound = h;
}

// Draws one triangle over whatever framebuffer and viewport the caller has bound; depth test,
// blending and culling must be off already. Scale 1, 1 with offset 0, 0 takes the whole source.
void GlRenderer::Fullscreen(Program& p, unsigned source, Vector4 scaleBias, Color tint, bool encodeSrgb) {
    glUseProgram(p.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform1i(p.U("uSource"), 0);
    glUniform4f(p.U("uScaleBias"), scaleBias.x, scaleBias.y, scaleBias.z, scaleBias.w);
    SetColor4(p.U("uTint"), tint);
    glUniform1i(p.U("uEncodeSrgb"), encodeSrgb ? 1 : 0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

void GlRenderer::CopyInto(const RenderTargetHandle& dst, unsigned source, Vector4 scaleBias) {
    Bound to = Resolve(dst);
    if (!to.fbo) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The source is often the camera colour itself, and a texture cannot be read while it is being
    // written.
    if (to.isCameraColor) {
        // Write the spare buffer, then make it the camera colour.
        CameraTarget& t = *frames.back().target;
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[1 - t.current]);
        glViewport(0, 0, t.width, t.height);
        Fullscreen(blit, source, scaleBias, Color::White(), false);
        t.current = 1 - t.current;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, to.fbo);
        glViewport(0, 0, to.width, to.height);
        Fullscreen(blit, source, scaleBias, Color::White(), false);
    }
    // Rebinding by handle picks up the swapped buffer, so drawing continues on the new picture.
    Bind(frames.empty() ? dst : frames.back().bound);
}

// ---------------------------------------------------------------------------
// The camera loop

void GlRenderer::BeginFrame(World&) {
    // The finished counts are set aside before the counters restart, so a reader in mid-frame can
    // get complete figures.
    lastStats = stats;
    stats = {};
    ++frameCount;
    // Buffers whose owners are gone are released every 600 frames, about ten seconds at 60 frames
    // per second. In between, a reused address is caught by the owner check in the lookups.
    if (frameCount % 600 == 0) {
        std::erase_if(meshes, [](auto& kv) {
            if (!kv.second.owner.expired()) return false;
            glDeleteVertexArrays(1, &kv.second.vao);
            glDeleteBuffers(1, &kv.second.vbo);
            glDeleteBuffers(1, &kv.second.ibo);
            return true;
        });
        std::erase_if(renderTargets, [](auto& kv) {
            if (!kv.second.owner.expired()) return false;
            glDeleteFramebuffers(1, &kv.second.fbo);
            glDeleteTextures(1, &kv.second.texture);
            if (kv.second.depth) glDeleteTextures(1, &kv.second.depth);
            return true;
        });
    }
    // A window without area still gets a 1 x 1 image, as a framebuffer of size 0 would be
    // incomplete.
    EnsureScreen(std::max(1, world.App().screenWidth), std::max(1, world.App().screenHeight));
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
    glViewport(0, 0, screenWidth, screenHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The state that scene drawing expects. Passes that turn off depth test or culling, or bind
// another framebuffer, call this at their end; the next pass does not set these things itself.
void GlRenderer::RestoreCameraState(const Frame& f) {
    Bind(f.bound);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Content fronts wind clockwise as seen, and the z flip of the view does
    // not mirror the picture, so fronts are clockwise on screen too.
    glFrontFace(f.data->invertCulling ? GL_CCW : GL_CW);
    glDisable(GL_BLEND);
}

void GlRenderer::BeginCamera(const RenderingData& data) {
    ++stats.cameras;
    Frame f;
    // Just the address is kept, so the caller's data must stay alive until the matching EndCamera.
    f.data = &data;
    f.target = &TargetFor(data.depth, std::max(1, data.pixelWidth), std::max(1, data.pixelHeight));
    f.bound = RenderTargetHandle::CameraColor();
    f.viewProjection = data.projection * data.view;
    for (const Light* l : data.lights) {
        // Lights that are off or give no light are dropped once here, so SetLights need not test
        // them for each draw.
        if (!l->IsActiveAndEnabled() || l->intensity <= 0) continue;
        const Transform& t = l->GetTransform();
        Color c = ToLinear(l->color) * l->intensity;
        GpuLight g{};
        // The fourth component tells the shader the type: 0 directional, 1 point, 2 spot. For a
        // directional light the first three hold its direction instead of a position.
        g.directional = l->type == LightType::Directional;
        Vector3 p = g.directional ? t.Forward() : t.Position();
        float type = g.directional ? 0.0f : (l->type == LightType::Point ? 1.0f : 2.0f);
        g.position[0] = p.x, g.position[1] = p.y, g.position[2] = p.z, g.position[3] = type;
        g.color[0] = c.r, g.color[1] = c.g, g.color[2] = c.b, g.color[3] = l->range;
        Vector3 d = t.Forward();
        g.spot[0] = d.x, g.spot[1] = d.y, g.spot[2] = d.z;
        // The cosine of half the cone, which can be compared with a dot product: a spot angle of
        // 60 degrees gives cos 30 = 0.866.
        g.spot[3] = std::cos(l->spotAngle * 0.5f * 3.14159265f / 180.0f);
        g.at = t.Position();
        g.range = l->range;
        f.lights.push_back(g);
    }
    frames.push_back(std::move(f));
    Frame& top = frames.back();
    CameraTarget& t = *top.target;
    t.current = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[0]);
    glViewport(0, 0, t.width, t.height);
    // Clearing depth obeys the depth mask, so it must be on before the clears below.
    glDepthMask(GL_TRUE);
    Camera* cam = data.camera;
    // A camera that clears depth alone draws on top of earlier ones. Its target is separate, so
    // the picture so far is first copied in, scaled if the sizes differ.
    if (cam->clearFlags == CameraClearFlags::Depth) {
        // Draw over what the target already shows.
        unsigned src = data.target ? (RenderTargetFor(data.target) ? RenderTargetFor(data.target)->fbo : 0) : screenFbo;
        int sw = data.target ? data.target->width : screenWidth, sh = data.target ? data.target->height : screenHeight;
        if (src) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo[0]);
            glBlitFramebuffer(0, 0, sw, sh, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[0]);
        }
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        Color bg = ToLinear(cam->backgroundColor);
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    RestoreCameraState(top);
}

// Chooses up to 8 lights for one draw. Directional lights get a score far below any distance and
// so sort first; the others rank by distance to the surface of the object's bounding sphere. A
// light 10 units away with range 9 still counts for an object of radius 2, because 10 - 2 = 8 is
// below 9.
void GlRenderer::SetLights(Program& p, const Frame& f, const DrawRequest& d) {
    Bounds b = d.renderer ? d.renderer->WorldBounds() : Bounds{};
    float radius = b.extents.Magnitude();
    struct Pick {
        const GpuLight* light;
        float score;
    };
    std::vector<Pick> picks;
    for (auto& l : f.lights) {
        if (l.directional) {
            picks.push_back({&l, -1e9f});
            continue;
        }
        float dist = (l.at - b.center).Magnitude() - radius;
        if (dist < l.range) picks.push_back({&l, dist});
    }
    std::sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.score < b.score; });
    int n = std::min<int>(8, static_cast<int>(picks.size()));
    // Eight lights of four floats, matching the limit above.
    float pos[32], col[32], spot[32];
    for (int i = 0; i < n; ++i) {
        std::copy_n(picks[static_cast<size_t>(i)].light->position, 4, pos + 4 * i);
        std::copy_n(picks[static_cast<size_t>(i)].light->color, 4, col + 4 * i);
        std::copy_n(picks[static_cast<size_t>(i)].light->spot, 4, spot + 4 * i);
    }
    glUniform1i(p.U("uLightCount"), n);
    // With no lights the arrays stay unset and keep old values; the count of 0 is what has to be
    // sent.
    if (n > 0) {
        glUniform4fv(p.U("uLightPosition"), n, pos);
        glUniform4fv(p.U("uLightColor"), n, col);
        glUniform4fv(p.U("uLightSpot"), n, spot);
    }
}

// Draws the requests in the order given, so transparent ones must arrive sorted. Materials whose
// shader has no program here are reported once and skipped.
void GlRenderer::DrawRenderers(const RenderingData& data, std::span<const DrawRequest> draws, bool transparent) {
    if (draws.empty() || frames.empty()) return;
    Frame& f = frames.back();
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    Color ambient = ToLinear(data.ambientColor);
    for (const DrawRequest& d : draws) {
        const Material& m = *d.material;
        std::string_view shader = m.GetShader() ? m.GetShader()->Name() : std::string_view();
        bool isLit = shader == "Lit";
        if (shader == "Mirror") {
            DrawMirrorSurface(f, d);
            continue;
        }
        if (!isLit && shader != "Unlit") {
            WarnOnce("The renderer cannot draw meshes with shader '" + std::string(shader) + "' (" + m.name + ")");
            continue;
        }
        Program& p = d.skin ? (isLit ? litSkinned : unlitSkinned) : (isLit ? lit : unlit);
        // A transparent material tests depth without writing it, so surfaces behind it still show.
        // An opaque material in the transparent pass goes on writing depth.
        bool blended = transparent && m.IsTransparent();
        glDepthMask(blended ? GL_FALSE : GL_TRUE);
        glUseProgram(p.id);
        glUniformMatrix4fv(p.U("uModel"), 1, GL_FALSE, d.localToWorld.m);
        if (d.skin) UploadBones(p, *d.skin);
        glUniformMatrix4fv(p.U("uViewProjection"), 1, GL_FALSE, f.viewProjection.m);
        UploadNormalMatrix(p.U("uNormalMatrix"), NormalMatrixOf(d.localToWorld));
        Vector4 st = PropertyOf(m, d.properties, kBaseMapST);
        glUniform4f(p.U("uBaseMapST"), st.x, st.y, st.z, st.w);
        Vector4 base = PropertyOf(m, d.properties, kBaseColor);
        SetColor4(p.U("uBaseColor"), ToLinear({base.x, base.y, base.z, base.w}));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, SamplerTexture(m, d.properties, "_BaseMap", false));
        glUniform1i(p.U("uBaseMap"), 0);
        if (isLit) {
            Color emission = Color::Black();
            // Without the keyword the emission colour is black, whatever the material's property
            // says. The map is bound either way, because the sampler is part of the program.
            if (m.IsKeywordEnabled("_EMISSION")) {
                Vector4 e = PropertyOf(m, d.properties, kEmissionColor);
                emission = ToLinear({e.x, e.y, e.z, 1});
            }
            SetColor3(p.U("uEmission"), emission);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, SamplerTexture(m, d.properties, "_EmissionMap", false));
            glUniform1i(p.U("uEmissionMap"), 1);
            glUniform1f(p.U("uSmoothness"), PropertyOf(m, d.properties, kSmoothness).x);
            SetColor3(p.U("uAmbient"), ambient);
            glUniform3f(p.U("uCameraPosition"), data.cameraPosition.x, data.cameraPosition.y, data.cameraPosition.z);
            SetLights(p, f, d);
        }
        GpuMesh& gm = d.skin && d.skinWeights ? SkinnedMeshFor(d.mesh, *d.skinWeights) : MeshFor(d.mesh);
        glBindVertexArray(gm.vao);
        glDrawElements(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += gm.indexCount / 3;
    }
    // Leaves blending off and depth writes on, as the passes that follow expect.
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::DrawSkybox(const RenderingData& data) {
    if (!data.skybox || frames.empty()) return;
    const Material& m = *data.skybox;
    if (!m.GetShader() || m.GetShader()->Name() != "Skybox") {
        WarnOnce("The sky material " + m.name + " does not use the Skybox shader");
        return;
    }
    // View rays from the rotation alone and the camera's own projection, so
    // mirrored and oblique cameras see the same sky.
    Matrix4 rotationOnly = data.view;
    // Entries 12 to 14 hold the translation. Clearing them keeps the sky at the same distance
    // wherever the camera stands.
    rotationOnly.m[12] = rotationOnly.m[13] = rotationOnly.m[14] = 0;
    Matrix4 inverse = (data.skyProjection * rotationOnly).Inverse();
    // The sky must not leave depth behind, or it could hide things drawn after it.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glUseProgram(skybox.id);
    glUniformMatrix4fv(skybox.U("uInverseViewProjection"), 1, GL_FALSE, inverse.m);
    SetColor3(skybox.U("uSkyColor"), ToLinear(m.GetColor("_SkyColor")));
    SetColor3(skybox.U("uHorizonColor"), ToLinear(m.GetColor("_HorizonColor")));
    SetColor3(skybox.U("uGroundColor"), ToLinear(m.GetColor("_GroundColor")));
    glUniform1f(skybox.U("uExposure"), m.GetFloat("_Exposure"));
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    RestoreCameraState(frames.back());
}

// Builds camera-facing quads on the CPU and draws one batch per system. They are tested against
// the scene's depth but do not write it, so particles do not cut into each other.
void GlRenderer::DrawParticles(const RenderingData& data, std::span<ParticleSystem* const> systems) {
    if (frames.empty()) return;
    Frame& f = frames.back();
    // Camera right and up in world space, from the inverse view.
    Matrix4 camToWorld = data.view.Inverse();
    Vector3 right = camToWorld.MultiplyVector({1, 0, 0}).Normalized();
    Vector3 up = camToWorld.MultiplyVector({0, 1, 0}).Normalized();
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(particles.id);
    glUniformMatrix4fv(particles.U("uViewProjection"), 1, GL_FALSE, f.viewProjection.m);
    std::vector<float> v;
    for (ParticleSystem* ps : systems) {
        const Material* m = ps->material.get();
        // Without a material, particles are additive, white and untextured. Additive blending adds
        // light to the picture, the other mode covers it by alpha.
        bool additive = !m || m->GetFloat(kAdditive) > 0.5f;
        glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        Color base = m ? ToLinear(m->GetColor(kBaseColor)) : Color::White();
        SetColor4(particles.U("uBaseColor"), base);
        glActiveTexture(GL_TEXTURE0);
        auto tex = m ? m->GetTexture("_BaseMap") : nullptr;
        glBindTexture(GL_TEXTURE_2D, tex ? TextureFor(tex, false) : images.Solid(Color::White()));
        glUniform1i(particles.U("uBaseMap"), 0);
        glUniform1i(particles.U("uRound"), tex ? 0 : 1);
        v.clear();
        for (const Particle& p : ps->Particles()) {
            Color c = ToLinear(ps->ColorAt(p));
            // Half the size goes to either side, so a particle of size 2 reaches from -1 to 1
            // along the camera's right and up.
            Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            Vector3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
            const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            // Two triangles share the diagonal from corner 0 to corner 2; that makes 6 vertices,
            // or 54 floats, per particle.
            for (int i : {0, 1, 2, 0, 2, 3})
                v.insert(v.end(), {corners[i].x, corners[i].y, corners[i].z, uvs[i][0], uvs[i][1], c.r, c.g, c.b, c.a});
        }
        if (v.empty()) continue;
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        // The whole store is specified anew for each system, so the driver can keep the previous
        // contents for draws still in flight.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 9));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    RestoreCameraState(f);
}

// Plays a command buffer inside the current camera, in order. Commands may move the render target,
// and later ones draw to wherever it then points.
void GlRenderer::ExecuteCommands(const RenderingData&, const CommandBuffer& cmd) {
    if (frames.empty()) return;
    using Type = RenderCommand::Type;
    for (const RenderCommand& c : cmd.Commands()) {
        switch (c.type) {
            case Type::SetRenderTarget: Bind(c.target); break;
            case Type::ClearRenderTarget: {
                Color bg = ToLinear(c.color);
                glClearColor(bg.r, bg.g, bg.b, bg.a);
                // The clear would skip depth if an earlier pass had left depth writes off.
                glDepthMask(GL_TRUE);
                glClear((c.clearColor ? GL_COLOR_BUFFER_BIT : 0u) | (c.clearDepth ? GL_DEPTH_BUFFER_BIT : 0u));
                break;
            }
            case Type::Blit: {
                Bound src = Resolve(c.source);
                if (!src.texture) break;
                std::string_view shader = c.material && c.material->GetShader() ? c.material->GetShader()->Name() : "";
                if (shader == "HorizontalFog") {
                    BlitFog(c);
                    break;
                }
                if (c.material && shader != "Unlit")
                    WarnOnce("Blits through shader '" + std::string(shader) + "' are drawn as plain copies");
                CopyInto(c.target, src.texture, {1, 1, 0, 0});
                break;
            }
            case Type::BlitTexture: {
                Bound src = Resolve(c.source);
                // Unlike Blit, this command has no target of its own and draws into the bound one.
                if (src.texture) CopyInto(frames.back().bound, src.texture, c.scaleBias);
                break;
            }
            case Type::DrawProcedural: {
                std::string_view shader = c.material && c.material->GetShader() ? c.material->GetShader()->Name() : "";
                if (shader == "HorizontalFog") {
                    DrawFogProcedural(c);
                    break;
                }
                WarnOnce("No procedural program for shader '" + std::string(shader) + "'; the draw is skipped");
                break;
            }
            // Stores the handle, not the texture, so sampling later sees the buffer that is
            // current by then.
            case Type::SetGlobalTexture: globalTextures[PropertyToId(c.name)] = c.source; break;
            case Type::BeginSample:
                // Debug groups exist only where the driver offers the extension; begin and end
                // make the same test and so stay paired.
                if (GLEW_KHR_debug) glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, c.name.c_str());
                break;
            case Type::EndSample:
                if (GLEW_KHR_debug) glPopDebugGroup();
                break;
        }
    }
    RestoreCameraState(frames.back());
}

// Applies bloom, colour adjustments, tone mapping and vignette in one final pass from the current
// colour buffer to the spare. An inactive effect is sent as a neutral value, so one program covers
// every combination.
void GlRenderer::PostProcess(const RenderingData&, const VolumeStack& stack) {
    if (frames.empty()) return;
    Frame& f = frames.back();
    CameraTarget& t = *f.target;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const ColorAdjustments& ca = stack.colorAdjustments;
    // Exposure is given in stops: 1 doubles the light, -1 halves it and 0 leaves it alone.
    float exposure = ca.active ? std::exp2(ca.postExposure) : 1.0f;
    // The sampler needs a texture even without bloom; black at intensity 0 adds nothing.
    unsigned bloomTexture = images.Solid(Color::Black());
    float bloomIntensity = 0;
    if (stack.bloom.active && stack.bloom.intensity > 0) {
        EnsureBloom(t);
        glBindFramebuffer(GL_FRAMEBUFFER, t.bloomFbo[0]);
        glViewport(0, 0, t.bloomWidth, t.bloomHeight);
        glUseProgram(bloomPrefilter.id);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.color[t.current]);
        glUniform1i(bloomPrefilter.U("uSource"), 0);
        glUniform1f(bloomPrefilter.U("uThreshold"), stack.bloom.threshold);
        glUniform1f(bloomPrefilter.U("uExposure"), exposure);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // The first pass blurs sideways from buffer 0 into 1, the second up and down from 1 into
        // 0, so the result ends in buffer 0. Two one-dimensional passes take far fewer samples
        // than one square blur.
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, t.bloomFbo[1 - pass]);
            glUseProgram(blur.id);
            glBindTexture(GL_TEXTURE_2D, t.bloom[pass]);
            glUniform1i(blur.U("uSource"), 0);
            // The step is 1.5 texels along the pass's axis and 0 along the other; at a width of
            // 320 that is about 0.0047.
            glUniform2f(blur.U("uStep"), pass == 0 ? 1.5f / static_cast<float>(t.bloomWidth) : 0.0f,
                        pass == 1 ? 1.5f / static_cast<float>(t.bloomHeight) : 0.0f);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        stats.drawCalls += 3;
        bloomTexture = t.bloom[0];
        bloomIntensity = stack.bloom.intensity;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[1 - t.current]);
    glViewport(0, 0, t.width, t.height);
    glUseProgram(post.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.color[t.current]);
    glUniform1i(post.U("uSource"), 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomTexture);
    glUniform1i(post.U("uBloom"), 1);
    glUniform1f(post.U("uExposure"), exposure);
    glUniform1f(post.U("uContrast"), ca.active ? ca.contrast : 0);
    glUniform1f(post.U("uSaturation"), ca.active ? ca.saturation : 0);
    SetColor3(post.U("uColorFilter"), ca.active ? ToLinear(ca.colorFilter) : Color::White());
    glUniform1f(post.U("uBloomIntensity"), bloomIntensity);
    SetColor3(post.U("uBloomTint"), ToLinear(stack.bloom.tint));
    int tonemap = !stack.tonemapping.active                              ? 0
                  : stack.tonemapping.mode == TonemappingMode::Neutral ? 1
                  : stack.tonemapping.mode == TonemappingMode::ACES    ? 2
                                                                       : 0;
    glUniform1i(post.U("uTonemap"), tonemap);
    SetColor3(post.U("uVignetteColor"), ToLinear(stack.vignette.color));
    glUniform1f(post.U("uVignetteIntensity"), stack.vignette.active ? stack.vignette.intensity : 0);
    glUniform1f(post.U("uVignetteSmoothness"), stack.vignette.smoothness);
    glUniform1f(post.U("uAspect"), static_cast<float>(t.width) / static_cast<float>(std::max(1, t.height)));
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    // Unit 0 is made active again for the passes that bind without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
    // The graded picture becomes the camera colour, which DrawWorldUi and EndCamera then use.
    t.current = 1 - t.current;
    RestoreCameraState(f);
}

void GlRenderer::DrawWorldUi(const Frame& f) {
    if (!buildWorldUi) return;
    // The batches are built by the first camera that asks in a frame and reused by the rest; only
    // the culling mask differs between them.
    if (worldUiFrame != frameCount) {
        worldUiFrame = frameCount;
        worldUiBatches.clear();
        buildWorldUi(worldUiBatches);
    }
    const Camera* cam = f.data->camera;
    bool any = false;
    // Checked up front, so a camera that sees no world UI changes no state.
    for (const WorldUiBatch& b : worldUiBatches) any |= !b.vertices.empty() && (!cam || cam->cullingMask.Contains(b.layer));
    if (!any) return;
    // Over the finished picture, behind whatever the scene put in front.
    glBindFramebuffer(GL_FRAMEBUFFER, f.target->fbo[f.target->current]);
    glViewport(0, 0, f.target->width, f.target->height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it accumulates as coverage. Drawing 0.5 over an opaque
    // pixel gives 0.5 + 0.5 * 1 = 1, whereas the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(worldUi.id);
    glUniformMatrix4fv(worldUi.U("uViewProjection"), 1, GL_FALSE, f.viewProjection.m);
    glUniform1i(worldUi.U("uImage"), 0);
    glActiveTexture(GL_TEXTURE0);
    // The batches use the particle vertex layout of nine floats, so the same vertex array and
    // buffer serve.
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    for (const WorldUiBatch& b : worldUiBatches) {
        if (b.vertices.empty() || (cam && !cam->cullingMask.Contains(b.layer))) continue;
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : images.Solid(Color::White()));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(float)), b.vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.vertices.size() / 9));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
}

void GlRenderer::EndCamera(const RenderingData& data) {
    if (frames.empty()) return;
    // Has to run while the camera's target and depth are still at hand, before its picture is
    // copied out.
    DrawWorldUi(frames.back());
    CameraTarget& t = *frames.back().target;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    GpuTarget* rt = data.target ? RenderTargetFor(data.target) : nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, rt ? rt->fbo : screenFbo);
    glViewport(0, 0, rt ? rt->width : screenWidth, rt ? rt->height : screenHeight);
    // sRGB targets encode in hardware; the screen image stays linear until the frame ends.
    if (rt && data.target->IsSrgb()) glEnable(GL_FRAMEBUFFER_SRGB);
    Fullscreen(blit, t.color[t.current], {1, 1, 0, 0}, Color::White(), false);
    // Turned off at once, since it would also affect later draws to other sRGB framebuffers.
    glDisable(GL_FRAMEBUFFER_SRGB);
    frames.pop_back();
    // When a nested camera ends, the outer one resumes with its own target and state.
    if (!frames.empty()) RestoreCameraState(frames.back());
}

void GlRenderer::EndFrame(World&) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Framebuffer 0 is the window. The viewport uses the screen image's size, so the copy is one
    // pixel to one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    // The one place where the screen's linear colour is encoded, done in the shader. The overlay
    // comes after it and so is not encoded a second time.
    Fullscreen(blit, screenColor, {1, 1, 0, 0}, Color::White(), true);
    glBindVertexArray(0);
    glUseProgram(0);
    if (drawOverlay) drawOverlay(screenWidth, screenHeight);
}

// Reads the window's back buffer, overlay included, so it has to be called after EndFrame and
// before the swap.
RgbaImage GlRenderer::ReadScreen() const {
    RgbaImage image;
    image.width = screenWidth;
    image.height = screenHeight;
    image.pixels.resize(static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight) * 4);
    std::vector<uint8_t> rows(image.pixels.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, matching the row size used in the flip below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screenWidth, screenHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    size_t row = static_cast<size_t>(screenWidth) * 4;
    // OpenGL returns the bottom row first and the image stores the top row first, so row 0 goes to
    // the last place.
    for (int y = 0; y < screenHeight; ++y)
        std::copy_n(rows.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y)), row,
                    image.pixels.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(screenHeight - 1 - y)));
    // The window's alpha is not part of the visible picture; setting it to 255 makes the saved
    // image opaque.
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

}  // namespace plat::desktop
