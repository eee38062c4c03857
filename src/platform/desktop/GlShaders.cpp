/*
 * Holds the GLSL source of the renderer's programs as constant strings, for the renderer to
 * compile and link in pairs. The two mesh vertex stages feed the lit and unlit fragments, the
 * full-screen triangle feeds the sky, blit, post and bloom fragments, and the particle vertex
 * stage feeds both particles and world-space interface. Stages meet by the names of their in and
 * out variables, so a rename has to be made on both sides. Colours stay linear until the blit
 * encodes them. The header must stay included: its extern declarations give these constants
 * external linkage, which a namespace-scope const otherwise lacks.
 */
#include "platform/desktop/GlShaders.h"

namespace plat::desktop::glsl {

// The text starts right after the opening parenthesis because #version has to come before any
// other GLSL statement. Normals use their own matrix, since uModel would tilt them off the surface
// under non-uniform scale; they are left unnormalised here, and kLitFragment normalises them after
// interpolation. uBaseMapST holds the scale in xy and the offset in zw: a u of 0.5 with scale 2
// and offset 0.25 becomes 1.25, which then depends on the texture's wrap mode.
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uBaseMapST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uBaseMapST.xy + uBaseMapST.zw;
    gl_Position = uViewProjection * world;
}
)";

// The mesh vertex stage for skinned meshes: up to four bones per vertex,
// each bone matrix taking mesh space straight to world space. Its outputs
// stay those of kMeshVertex, so the same fragment stages link with both.
const char* const kSkinnedMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aBones;
layout(location = 4) in vec4 aWeights;
uniform mat4 uBones[32];
uniform mat4 uViewProjection;
uniform vec4 uBaseMapST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    mat4 skin = aWeights.x * uBones[int(aBones.x)] + aWeights.y * uBones[int(aBones.y)] +
                aWeights.z * uBones[int(aBones.z)] + aWeights.w * uBones[int(aBones.w)];
    vec4 world = skin * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(skin) * aNormal;
    vUv = aUv * uBaseMapST.xy + uBaseMapST.zw;
    gl_Position = uViewProjection * world;
}
)";

// Lambert and Blinn-Phong over up to eight lights, plus ambient and emission,
// in linear space. Point and spot lights fade smoothly to zero at their range.
const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uBaseColor;
uniform sampler2D uBaseMap;
uniform vec3 uEmission;
uniform sampler2D uEmissionMap;
uniform float uSmoothness;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform int uLightCount;
uniform vec4 uLightPosition[8];   // xyz: position, or direction for directional lights; w: type
uniform vec4 uLightColor[8];      // rgb: colour times intensity; w: range
uniform vec4 uLightSpot[8];       // xyz: spot direction; w: cosine of half the spot angle
out vec4 fragColor;
void main() {
    vec4 albedo = texture(uBaseMap, vUv) * uBaseColor;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = normalize(uCameraPosition - vWorld);
    vec3 diffuse = uAmbient;
    vec3 specular = vec3(0.0);
    float shininess = exp2(10.0 * uSmoothness + 1.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float attenuation = 1.0;
        if (uLightPosition[i].w < 0.5) {
            l = -normalize(uLightPosition[i].xyz);
        } else {
            vec3 d = uLightPosition[i].xyz - vWorld;
            float dist = length(d);
            l = d / max(dist, 1e-4);
            float range = max(uLightColor[i].w, 1e-3);
            float fade = clamp(1.0 - (dist * dist) / (range * range), 0.0, 1.0);
            attenuation = fade * fade / (1.0 + 0.35 * dist * dist / range);
            if (uLightPosition[i].w > 1.5) {
                float c = dot(-l, normalize(uLightSpot[i].xyz));
                attenuation *= smoothstep(uLightSpot[i].w, mix(uLightSpot[i].w, 1.0, 0.2), c);
            }
        }
        float lambert = max(dot(n, l), 0.0);
        vec3 light = uLightColor[i].rgb * attenuation;
        diffuse += light * lambert;
        if (lambert > 0.0)
            specular += light * pow(max(dot(n, normalize(l + toEye)), 0.0), shininess) * uSmoothness;
    }
    vec3 color = albedo.rgb * diffuse + specular + uEmission * texture(uEmissionMap, vUv).rgb;
    fragColor = vec4(color, albedo.a);
}
)";

// Takes the same inputs as kLitFragment so that it links with either mesh vertex stage, but reads
// just vUv; normals and lights have no effect on the result. The product is not clamped, so a base
// colour above 1 stays bright in a floating-point target and can feed the bloom.
const char* const kUnlitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uBaseColor;
uniform sampler2D uBaseMap;
out vec4 fragColor;
void main() { fragColor = texture(uBaseMap, vUv) * uBaseColor; }
)";

// Must be drawn as three vertices numbered from 0. They land at (-1,-1), (3,-1) and (-1,3), with
// texture coordinates (0,0), (2,0) and (0,2), so after clipping the visible part runs exactly from
// 0 to 1 with no diagonal seam. Both z and w are 1, which puts the triangle on the far plane: with
// depth testing on, it passes against a depth buffer cleared to 1 under a less-or-equal test but
// not under a strict less.
const char* const kFullscreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// A vertical gradient along world view rays, at the far plane.
const char* const kSkyboxFragment = R"(#version 330 core
in vec2 vUv;
uniform mat4 uInverseViewProjection;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uGroundColor;
uniform float uExposure;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
    vec4 near = uInverseViewProjection * vec4(vUv * 2.0 - 1.0, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    vec3 color = dir.y >= 0.0 ? mix(uHorizonColor, uSkyColor, pow(smoothstep(0.0, 1.0, dir.y), 0.6))
                              : mix(uHorizonColor, uGroundColor, smoothstep(0.0, 0.15, -dir.y));
    fragColor = vec4(color * uExposure, 1.0);
}
)";

// Samples at uv times uScaleBias.xy plus uScaleBias.zw, so (1, -1, 0, 1) flips the picture
// vertically: v 0.25 reads from 0.75. The tint multiplies in linear space, before any encoding.
// Values are clamped to 0..1 just when uEncodeSrgb is set, so plain copies between floating-point
// targets keep colours above 1. With encoding on, linear 0.5 comes out as about 0.735; alpha is
// never encoded.
const char* const kBlitFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec4 uScaleBias;
uniform vec4 uTint;
uniform int uEncodeSrgb;
out vec4 fragColor;
vec3 ToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
void main() {
    vec4 c = texture(uSource, vUv * uScaleBias.xy + uScaleBias.zw) * uTint;
    if (uEncodeSrgb != 0) c.rgb = ToSrgb(c.rgb);
    fragColor = c;
}
)";

// Exposure, bloom, contrast, colour filter, saturation, tone mapping and
// vignette, in that order, on the linear camera colour.
const char* const kPostFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform sampler2D uBloom;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform vec3 uColorFilter;
uniform float uBloomIntensity;
uniform vec3 uBloomTint;
uniform int uTonemap;             // 0 none, 1 neutral, 2 ACES
uniform vec3 uVignetteColor;
uniform float uVignetteIntensity;
uniform float uVignetteSmoothness;
uniform float uAspect;
out vec4 fragColor;
vec3 Neutral(vec3 x) {
    const float a = 0.2, b = 0.29, c = 0.24, d = 0.272, e = 0.02, f = 0.3;
    vec3 curve = ((x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f)) - e / f;
    const float w = 5.3;
    float white = ((w * (a * w + c * b) + d * e) / (w * (a * w + b) + d * f)) - e / f;
    return clamp(curve / white, 0.0, 1.0);
}
// Contrast pivots on middle grey: straight above it, and below it a power
// curve that meets the line with the same slope, so shadows deepen towards
// black without a dim surface being cut off to black.
vec3 Contrast(vec3 c, float k) {
    const float grey = 0.18;
    vec3 shadows = grey * pow(c / grey, vec3(k));
    return mix(shadows, (c - grey) * k + grey, step(grey, c));
}
vec3 Aces(vec3 x) { return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }
void main() {
    vec4 source = texture(uSource, vUv);
    vec3 c = source.rgb * uExposure;
    c += texture(uBloom, vUv).rgb * uBloomIntensity * uBloomTint;
    c = Contrast(max(c, vec3(0.0)), max(1.0 + uContrast / 100.0, 0.01));
    c *= uColorFilter;
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = max(vec3(0.0), mix(vec3(luma), c, 1.0 + uSaturation / 100.0));
    if (uTonemap == 1) c = Neutral(c);
    else if (uTonemap == 2) c = Aces(c);
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0);
    float v = smoothstep(0.0, max(uVignetteSmoothness, 1e-3), length(d) * uVignetteIntensity * 1.2);
    c = mix(c, uVignetteColor, clamp(v * uVignetteIntensity, 0.0, 1.0));
    fragColor = vec4(c, source.a);
}
)";

// Exposure is applied before the threshold so that uThreshold is measured on the same scale as the
// exposed colour in kPostFragment, which adds the bloom without exposing it again. The whole
// colour is scaled by the share of its brightest channel above the threshold, which keeps the hue:
// with threshold 1 and exposure 1, (2, 1, 0.5) has keep 0.5 and gives (1, 0.5, 0.25). The 1e-4
// floor avoids dividing by zero on black pixels.
const char* const kBloomPrefilterFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform float uThreshold;
uniform float uExposure;
out vec4 fragColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb * uExposure;
    float bright = max(c.r, max(c.g, c.b));
    float keep = max(bright - uThreshold, 0.0) / max(bright, 1e-4);
    fragColor = vec4(c * keep, 1.0);
}
)";

// One direction of a separable nine-tap blur: uStep is the texture-coordinate distance between
// taps, so a pass along x followed by one along y spreads light both ways. The centre weight plus
// twice the other four adds up to about 1, so the blur keeps overall brightness; changed weights
// must keep that sum or the bloom gets brighter or darker with each pass. A pass cannot write the
// texture it samples, so passes have to alternate between two targets.
const char* const kBlurFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;
out vec4 fragColor;
void main() {
    const float w[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
    vec3 c = texture(uSource, vUv).rgb * w[0];
    for (int i = 1; i < 5; ++i) {
        c += texture(uSource, vUv + uStep * float(i)).rgb * w[i];
        c += texture(uSource, vUv - uStep * float(i)).rgb * w[i];
    }
    fragColor = vec4(c, 1.0);
}
)";

// Positions arrive in world space, so there is no model matrix. The attribute layout differs from
// the meshes: location 1 is the texture coordinate and location 2 the colour, so a mesh vertex
// array cannot be used here. kWorldUiFragment relies on the same two outputs.
const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Texture, material colour and per-vertex colour are multiplied as they come, with no sRGB
// conversion, unlike in kWorldUiFragment. uRound touches alpha alone, and rgb is not premultiplied
// by alpha, so the blend function has to do that weighting.
const char* const kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uBaseMap;
uniform vec4 uBaseColor;
uniform int uRound;
out vec4 fragColor;
void main() {
    vec4 c = texture(uBaseMap, vUv) * uBaseColor * vColor;
    if (uRound != 0) c.a *= smoothstep(1.0, 0.6, length(vUv * 2.0 - 1.0));
    fragColor = c;
}
)";

// Image and vertex colour are multiplied while still in sRGB, and the product is then made linear
// for the camera colour: 0.5 times 0.5 gives 0.25, written as about 0.051. Converting each factor
// first would give about 0.046 and shift the authored tints. The image must therefore be sampled
// as stored; a texture that the GL decodes itself would be converted twice. Alpha passes through
// unchanged.
const char* const kWorldUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uImage;
out vec4 fragColor;
vec3 ToLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}
void main() {
    vec4 c = texture(uImage, vUv) * vColor;
    fragColor = vec4(ToLinear(clamp(c.rgb, 0.0, 1.0)), c.a);
}
)";

}  // namespace plat::desktop::glsl
