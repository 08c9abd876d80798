/*
 * Assembles the two GLSL preludes from constant texts and hands them out as strings. The vertex
 * prelude is kVertexPrelude followed by kShadowCoordinates, and the fragment prelude is
 * kFragmentPrelude alone. The shadow part is also given out by itself, so a fragment stage can
 * append it after the fragment prelude, which supplies the uSunLightDirection it reads. Shadows
 * take two steps: a vertex stage fills four cascade coordinates with PrepareShadowCoordinates, and
 * a fragment stage passes them to SampleShadowMapViewports, which picks a cascade and samples its
 * part of the atlas.
 */
#include "kel/graphics/implementation/kely_shader_api.h"

namespace Kelvane::kelImplementation {

namespace {

// GetObjectTransforms reads the per-instance world matrix from the uniform block only when
// uInstancedRendering is exactly 1. It then builds the view and projection matrices itself, with
// world first because vectors are row vectors on the left. Otherwise it returns the three uploaded
// matrices unchanged. The block holds 256 std140 matrices of 64 bytes each (16384 bytes), so
// gl_InstanceID must stay below 256. NormalFromObjectToWorld multiplies the normal by the cofactor
// without normalizing the result, so the result keeps any scale the world matrix has.
constexpr const char* kVertexPrelude = R"(// kel_shader_api.vert
uniform mat4 uObjectToProjection;
uniform mat4 uObjectToView;
uniform mat4 uObjectToWorld;
uniform mat4 uWorldToView;
uniform mat4 uViewToProjection;
uniform vec4 uSunLightDirection;
uniform int uInstancedRendering;

// Object-to-world matrices of instanced draws, one per gl_InstanceID.
layout(std140) uniform ubInstancedObjectTransforms
{
    mat4 uInstancedObjectToWorld[256];
};

void GetObjectTransforms(out mat4 objectToWorld, out mat4 objectToView, out mat4 objectToProjection)
{
    if (uInstancedRendering == 1) {
        objectToWorld = uInstancedObjectToWorld[gl_InstanceID];
        objectToView = objectToWorld * uWorldToView;
        objectToProjection = objectToView * uViewToProjection;
    }
    else {
        objectToWorld = uObjectToWorld;
        objectToView = uObjectToView;
        objectToProjection = uObjectToProjection;
    }
}

// The cofactor of the upper 3x3 block: det(m) times its inverse transposed,
// which carries normals without the cost of an inverse.
mat3 Cofactor(mat4 m)
{
    return mat3(cross(m[1].xyz, m[2].xyz), cross(m[2].xyz, m[0].xyz), cross(m[0].xyz, m[1].xyz));
}

vec3 NormalFromObjectToWorld(vec3 normal, mat4 objectToWorld)
{
    return normalize(normal) * Cofactor(objectToWorld);
}
)";

// The end of the vertex prelude. A fragment stage that rebuilds surface
// positions (the decal) takes it too, after the fragment prelude, which
// declares the sun direction it uses.
constexpr const char* kShadowCoordinates = R"(
uniform mat4 uSunCameraView;
uniform mat4 uSunCameraProjection[4];
uniform vec4 uShadowNormalOffset;

// Maps clip coordinates -1..1 to texture coordinates 0..1.
const mat4 kShadowBias = mat4(vec4(0.5, 0.0, 0.0, 0.5), vec4(0.0, 0.5, 0.0, 0.5), vec4(0.0, 0.0, 0.5, 0.5),
    vec4(0.0, 0.0, 0.0, 1.0));

// Shadow-map coordinates of an object-space position in each of the four
// cascades; the world position is pushed along the world normal first so that
// lit surfaces do not shadow themselves.
void PrepareShadowCoordinates(vec3 position, vec3 worldNormal, mat4 objectToWorld, out vec4 shadowCoordinates[4])
{
    vec4 worldPosition = vec4(position, 1.0) * objectToWorld;
    float facing = max(0.0, dot(worldNormal, uSunLightDirection.xyz));
    for (int cascade = 0; cascade < 4; ++cascade) {
        vec4 pushed = worldPosition + vec4(worldNormal * facing * uShadowNormalOffset[cascade], 0.0);
        shadowCoordinates[cascade] = pushed * uSunCameraView * uSunCameraProjection[cascade] * kShadowBias;
    }
}
)";

// MakeFinalOutputColor scales by exp2 of the exposure in stops: 1 doubles the colour and -1 halves
// it. It tone-maps only when the target is not of high dynamic range, then premultiplies by alpha.
// In TonemapToDisplay, a colour equal to the white point gives tonemap_aces(1) = 2.54 / 3.16 ≈
// 0.804, or about 0.905 after gamma. The factor tonemap_aces(1000) clamps to 1.0 (2510030 /
// 2430590.14 ≈ 1.03). With a Poisson scale of 1, the taps reach up to about one unit in cascade
// coordinates.
constexpr const char* kFragmentPrelude = R"(// kel_shader_api.frag
uniform sampler2D sAlbedoTexture;
uniform vec4 uAmbientLightColor;
uniform vec4 uSunLightColor;
uniform vec4 uSunLightDirection;
uniform vec4 uMaterialColor;
uniform bool uTonemap;
uniform bool uIsHighDynamicRange;
uniform bool uIsAmbientOcclusionEnabled;
uniform vec4 uCameraWhiteAndExposure; // white point rgb, exposure in stops
uniform samplerCube sEnvironmentCubeTexture;
uniform float uMetalness;
uniform float uRoughness;
uniform float uNormalStrength;
uniform sampler2D sMetalnessTexture;
uniform sampler2D sRoughnessTexture;
uniform sampler2D sNormalTexture;
uniform sampler2DShadow sShadowTexture;
uniform int uShadowPoissonSamples;
uniform vec4 uShadowPoissonScales;
uniform vec4 uShadowBias;

const float kPi = 3.14159265358979;

// Offsets of percentage-closer filtering; the first uShadowPoissonSamples are used.
const vec2 kPoissonDisk[16] = vec2[16](vec2(-0.94201624, -0.39906216), vec2(0.94558609, -0.76890725),
    vec2(-0.094184101, -0.92938870), vec2(0.34495938, 0.29387760), vec2(-0.91588581, 0.45771432),
    vec2(-0.81544232, -0.87912464), vec2(-0.38277543, 0.27676845), vec2(0.97484398, 0.75648379),
    vec2(0.44323325, -0.97511554), vec2(0.53742981, -0.47373420), vec2(-0.26496911, -0.41893023),
    vec2(0.79197514, 0.19090188), vec2(-0.24188840, 0.99706507), vec2(-0.81409955, 0.91437590),
    vec2(0.19984126, 0.78641367), vec2(0.14383161, -0.14100790));

vec3 tonemap_aces(vec3 x)
{
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

// Fresnel reflectance from an index of refraction.
float schlick_ior_fresnel(float ior, float cosTheta)
{
    float f0 = (ior - 1.0) / (ior + 1.0);
    f0 *= f0;
    return f0 + (1.0 - f0) * pow(clamp(1.0 - cosTheta, 0.0, 1.0), 5.0);
}

float schlick_ggx_gsf(float cosTheta, float roughness)
{
    float k = roughness / 2.0;
    return cosTheta / (cosTheta * (1.0 - k) + k);
}

float trowbridge_reitz_ndf(float normalDotHalf, float roughness)
{
    float r2 = roughness * roughness;
    float d = normalDotHalf * normalDotHalf * (r2 - 1.0) + 1.0;
    return r2 / (kPi * d * d);
}

vec3 to_linear(vec3 color) { return pow(color, vec3(2.2)); }
vec3 to_gamma(vec3 color) { return pow(color, vec3(1.0 / 2.2)); }
vec4 ToLinear(vec4 color) { return vec4(to_linear(color.rgb), color.a); }
vec4 ToGamma(vec4 color) { return vec4(to_gamma(color.rgb), color.a); }

// The ACES curve relative to a white point, then gamma: linear light to
// what a display shows.
vec3 TonemapToDisplay(vec3 color, vec3 whitePoint)
{
    return to_gamma(tonemap_aces(color / whitePoint) * tonemap_aces(vec3(1000.0)));
}

// Exposure-scaled colour, premultiplied by alpha; tone-mapped and gamma
// corrected here only when the target is not of high dynamic range.
vec4 MakeFinalOutputColor(vec3 color, float alpha)
{
    vec3 result = color * exp2(uCameraWhiteAndExposure.a);
    if (!uIsHighDynamicRange) {
        result = TonemapToDisplay(result, uCameraWhiteAndExposure.rgb);
    }
    return vec4(result * alpha, alpha);
}

// The first cascade whose coordinates lie inside the margin, -1 for none.
int FindShadowCascade(vec4 shadowCoordinates[4], float margin)
{
    for (int cascade = 0; cascade < 4; ++cascade) {
        vec2 coordinate = shadowCoordinates[cascade].xy;
        if (all(greaterThanEqual(coordinate, vec2(margin))) && all(lessThanEqual(coordinate, vec2(1.0 - margin)))) {
            return cascade;
        }
    }
    return -1;
}

// Each cascade has a quarter of the 2 x 2 shadow atlas.
vec2 ShadowAtlasCoordinate(int cascade, vec2 coordinate)
{
    return vec2(float(cascade % 2), float(cascade / 2)) * 0.5 + coordinate * 0.5;
}

// The sun's visibility from the first cascade that covers the point,
// averaged over Poisson taps; 1.0 outside all of them.
float SampleShadowMapViewports(vec4 shadowCoordinates[4])
{
    int cascade = FindShadowCascade(shadowCoordinates, 0.005);
    if (cascade < 0) {
        return 1.0;
    }
    int samples = clamp(uShadowPoissonSamples, 1, 16);
    vec3 coordinate = shadowCoordinates[cascade].xyz;
    float depth = coordinate.z - uShadowBias[cascade];
    float lit = 0.0;
    for (int index = 0; index < samples; ++index) {
        vec2 offset = kPoissonDisk[index] / uShadowPoissonScales[cascade];
        lit += texture(sShadowTexture, vec3(ShadowAtlasCoordinate(cascade, coordinate.xy + offset), depth));
    }
    return lit / float(samples);
}
)";

} // namespace

// kShadowCoordinates pushes each world position along its normal by facing times the cascade's
// offset. A normal pointing straight at the sun with an offset of 0.05 moves 0.05 units, and a
// surface facing away is not moved. kShadowBias maps x to 0.5x + 0.5w, so with w = 1 the clip
// values -1 and 1 become 0 and 1.
std::string VertexShaderPrelude() { return std::string(kVertexPrelude) + kShadowCoordinates; }
// ShadowAtlasCoordinate maps cascade 1 to x 0.5..1 with y 0..0.5, and cascade 3 to the top-right
// quarter. The Poisson offsets are added before this halving. The tap count is clamped to 1..16.
// Each sampler2DShadow tap compares against the biased depth, so 3 lit taps out of 4 give 0.75.
std::string FragmentShaderPrelude() { return kFragmentPrelude; }
// Only for stages that have already declared uSunLightDirection, such as one that included the
// fragment prelude first.
std::string ShadowCoordinatesFunctions() { return kShadowCoordinates; }

} // namespace Kelvane::kelImplementation
