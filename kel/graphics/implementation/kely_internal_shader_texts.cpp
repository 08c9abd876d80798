/*
 * Builds the GLSL text of the engine's built-in programs, each as a pair of vertex and fragment
 * stages. Stage puts a naming comment, version 150 and preprocessor definitions before every body,
 * so one body yields several variants. The lit surfaces share one vertex body and one shading
 * body, chosen by definitions; screen programs share a full-screen quad vertex; billboards and
 * particles read up to 256 std140 instance records per draw. The bodies call helpers from the
 * included kel_shader_api stages and multiply row vectors by matrices (vec4 * mat4). Each program
 * that can draw into the scene target writes both finalFragColor and finalAmbientColor.
 */
#include "kel/graphics/implementation/kely_internal_shader_texts.h"

#include "grellwick/core/gw_string.h"
#include "kel/graphics/implementation/kely_shader_api.h"

#include <cmath>

namespace Kelvane::kelImplementation {

namespace {

// A stage's text: the comment naming the program, the version, then the
// definitions that select the variant, then the body.
std::string Stage(const char* programName, const std::string& definitions, const std::string& body)
{
    // The definitions come after the version line so that every #ifdef in the body sees them. For
    // example, Stage("Sky", "", body) gives "// Sky\n#version 150\n" followed by body.
    return std::string("// ") + programName + "\n#version 150\n" + definitions + body;
}

// ---------------------------------------------------------------------------
// Lit surfaces: High Detail and its variants (ambient occlusion, Low Detail,
// No Detail, the skinned program) and the decal, which rebuilds its surface
// from the scene depth instead.

// Definitions: SKINNED (four bone influences), NORMAL_BY_INVERSE_TRANSPOSE or
// NORMAL_UNCORRECTED (the world normal of Low and No Detail).
constexpr const char* kLitVertex = R"(#include "kel_shader_api.vert"
in vec3 vsPosition;
in vec3 vsNormal;
in vec4 vsColor;
in vec2 vsTextureUV;
out vec4 fsColor;
out vec2 fsUV;
out vec4 fsShadowCoordinates[4];
out vec3 fsViewToEye;
out vec3 fsViewNormal;
out vec3 fsWorldNormal;
out vec3 fsViewSunDirection;
out mat3 fsViewToWorld;

#ifdef SKINNED
// Bone indices and weights, a byte per influence; index 255 is no bone.
in uint vsBoneIndex;
in uint vsBoneWeight;
layout(std140) uniform ubAnimationTransforms
{
    mat4 uBoneTransforms[256];
};

void SkinVertex(inout vec3 position, inout vec3 normal)
{
    vec3 skinnedPosition = vec3(0.0);
    vec3 skinnedNormal = vec3(0.0);
    float totalWeight = 0.0;
    for (int influence = 0; influence < 4; ++influence) {
        uint shift = uint(8 * influence);
        uint index = (vsBoneIndex >> shift) & 255u;
        if (index == 255u) {
            continue;
        }
        float weight = float((vsBoneWeight >> shift) & 255u) / 255.0;
        // The buffer holds the row-major matrices as they are.
        mat4 bone = transpose(uBoneTransforms[index]);
        skinnedPosition += weight * (vec4(position, 1.0) * bone).xyz;
        skinnedNormal += weight * NormalFromObjectToWorld(normal, bone);
        totalWeight += weight;
    }
    // A vertex without influences stays in its bind pose.
    if (totalWeight > 0.0) {
        position = skinnedPosition;
        normal = normalize(skinnedNormal);
    }
}
#endif

vec3 WorldNormal(vec3 normal, mat4 objectToWorld)
{
#if defined(NORMAL_BY_INVERSE_TRANSPOSE)
    return normalize(normal * transpose(inverse(mat3(objectToWorld))));
#elif defined(NORMAL_UNCORRECTED)
    return normalize((vec4(normal, 0.0) * objectToWorld).xyz);
#else
    return normalize(NormalFromObjectToWorld(normal, objectToWorld));
#endif
}

void main()
{
    mat4 objectToWorld;
    mat4 objectToView;
    mat4 objectToProjection;
    GetObjectTransforms(objectToWorld, objectToView, objectToProjection);
    vec3 position = vsPosition;
    vec3 normal = vsNormal;
#ifdef SKINNED
    SkinVertex(position, normal);
#endif
    vec3 worldNormal = WorldNormal(normal, objectToWorld);
    vec4 shadowCoordinates[4];
    PrepareShadowCoordinates(position, worldNormal, objectToWorld, shadowCoordinates);
    for (int cascade = 0; cascade < 4; ++cascade) {
        fsShadowCoordinates[cascade] = shadowCoordinates[cascade];
    }
    fsViewToEye = -(vec4(position, 1.0) * objectToView).xyz;
    fsWorldNormal = worldNormal;
    fsViewNormal = (vec4(worldNormal, 0.0) * uWorldToView).xyz;
    fsViewSunDirection = (vec4(uSunLightDirection.xyz, 0.0) * uWorldToView).xyz;
    fsViewToWorld = inverse(mat3(uWorldToView));
    fsColor = vsColor;
    fsUV = vsTextureUV;
    gl_Position = vec4(position, 1.0) * objectToProjection;
}
)";

// The shading of one surface point. Definitions: NORMAL_MAP, SUN_SMOOTHSTEP
// (shadow from the sun's angle instead of the shadow map), ENVIRONMENT_MAP,
// AMBIENT_OCCLUSION_VARIANT, SINGLE_OUTPUT (tone-mapped here, the ambient light
// already in the colour and none in the ambient output).
constexpr const char* kLitShading = R"(
struct Surface {
    vec4 color;
    vec2 uv;
    vec3 viewNormal;
    vec3 worldNormal;
    vec3 viewToEye;
    vec3 viewSunDirection;
    mat3 viewToWorld;
    float shadow;
};

// Tangent (N.z, N.y, -N.x) and bitangent N x tangent around the normal.
mat3 TangentFrame(vec3 normal)
{
    vec3 tangent = vec3(normal.z, normal.y, -normal.x);
    return mat3(tangent, cross(normal, tangent), normal);
}

// The lit colour (premultiplied) and the un-occluded ambient light.
void ShadeSurface(Surface surface, out vec4 color, out vec4 ambient)
{
    vec3 n = normalize(surface.viewNormal);
    vec3 worldN = normalize(surface.worldNormal);
#ifdef NORMAL_MAP
    vec3 mapped = normalize(texture(sNormalTexture, surface.uv).xyz * 2.0 - 1.0);
    n = normalize(mix(n, TangentFrame(n) * mapped, uNormalStrength));
    worldN = normalize(mix(worldN, TangentFrame(worldN) * mapped, uNormalStrength));
#endif
    vec3 l = normalize(surface.viewSunDirection);
    float ndl = max(0.0, dot(n, l));
#ifdef SUN_SMOOTHSTEP
    float s = smoothstep(0.0, 0.1, ndl);
#else
    float s = surface.shadow;
#endif
    vec4 albedoSample = surface.color * uMaterialColor * texture(sAlbedoTexture, surface.uv, -1.0);
    vec3 albedo = albedoSample.rgb;
    vec3 v = normalize(surface.viewToEye);
    float ndv = max(0.05, dot(n, v));
    float m = to_linear(vec3(texture(sMetalnessTexture, surface.uv).g)).x * uMetalness;
    float fresnel = schlick_ior_fresnel(1.45 + 2.0 * m, ndv);
    float r = to_linear(vec3(texture(sRoughnessTexture, surface.uv).r)).x * uRoughness * 0.95;
#ifdef ENVIRONMENT_MAP
    ivec2 faceSize = textureSize(sEnvironmentCubeTexture, 0);
    float maxMip = pow(2.5, floor(log2(float(min(faceSize.x, faceSize.y))))) - 0.5;
    float blur = mix(0.05, r, ndv);
    float mip = 0.5 + maxMip * blur * blur;
    float k = mix(0.25, 0.5, m);
    vec3 mirror = reflect(-v, n) * surface.viewToWorld;
    vec3 radiance = k * 1.25 * to_gamma(textureLod(sEnvironmentCubeTexture, mirror, mip).rgb);
    vec3 irradiance = k * to_gamma(textureLod(sEnvironmentCubeTexture, worldN, maxMip).rgb);
#else
    vec3 radiance = vec3(1.0);
    vec3 irradiance = vec3(1.0);
#endif
    float tint = mix(0.5, 1.0 + 0.75 * s, m);
    vec3 specularBase = radiance * mix(vec3(1.0), albedo, tint);
    // The exponent stays above 0, where pow is defined for a base of 0.
    vec3 diffuse = mix(albedo * albedo * (1.0 - m), albedo, m) * pow(ndl, max(1.0 - r, 0.0001)) * (1.0 - 0.75 * m);
    vec3 h = normalize(v + l);
    vec3 specular = (specularBase + 0.25 * m) * trowbridge_reitz_ndf(max(dot(n, h), 0.0), r);
    vec3 direct = 1.5 * uSunLightColor.rgb * (diffuse + specular) * s;
#ifdef AMBIENT_OCCLUSION_VARIANT
    vec3 environmentDiffuse = albedo * irradiance * (1.0 - fresnel);
    vec3 indirect = fresnel * mix(radiance, specularBase, ndv) * s;
#else
    irradiance *= mix(0.5 * s + 0.5, s, m);
    vec3 environmentDiffuse = albedo * irradiance * (1.0 - fresnel);
    vec3 indirect = fresnel * mix(radiance, specularBase, ndv) * (0.25 * s + 0.75);
#ifdef SINGLE_OUTPUT
    // No second output takes the ambient light to the occlusion pass.
    indirect += environmentDiffuse;
#else
    if (!uIsAmbientOcclusionEnabled) {
        indirect += environmentDiffuse;
    }
#endif
#endif
    vec3 lit = max(direct + indirect, vec3(0.0));
    float alpha = albedoSample.a;
#ifdef SINGLE_OUTPUT
    // Fixed exposure of 1.5 stops and white point.
    color = vec4(TonemapToDisplay(lit * exp2(1.5), vec3(4.0, 4.25, 4.5)) * alpha, alpha);
#else
    color = MakeFinalOutputColor(lit, alpha);
#endif
    ambient = vec4(max(environmentDiffuse, vec3(0.0)) * exp2(uCameraWhiteAndExposure.a), 1.0) * alpha;
}

out vec4 finalFragColor;
// Every program that can draw into the scene's target writes both of its
// attachments: an output left unwritten is undefined there, and the
// occlusion pass would add whatever it holds onto the picture.
out vec4 finalAmbientColor;

// Writes the shaded surface; one fainter than a quarter of alpha is dropped.
void OutputShadedSurface(Surface surface)
{
    vec4 color;
    vec4 ambient;
    ShadeSurface(surface, color, ambient);
    if (color.a < 0.25) {
        discard;
    }
    finalFragColor = color;
#ifdef SINGLE_OUTPUT
    finalAmbientColor = vec4(0.0);
#else
    finalAmbientColor = ambient;
#endif
}
)";

// Fills the Surface from the interpolated vertex outputs. With SUN_SMOOTHSTEP the shadow factor
// stays 1, because ShadeSurface then takes the shadow from the sun's angle instead.
constexpr const char* kLitFragmentMain = R"(
in vec4 fsColor;
in vec2 fsUV;
in vec4 fsShadowCoordinates[4];
in vec3 fsViewToEye;
in vec3 fsViewNormal;
in vec3 fsWorldNormal;
in vec3 fsViewSunDirection;
in mat3 fsViewToWorld;

void main()
{
    Surface surface;
    surface.color = fsColor;
    surface.uv = fsUV;
    surface.viewNormal = fsViewNormal;
    surface.worldNormal = fsWorldNormal;
    surface.viewToEye = fsViewToEye;
    surface.viewSunDirection = fsViewSunDirection;
    surface.viewToWorld = fsViewToWorld;
#ifdef SUN_SMOOTHSTEP
    surface.shadow = 1.0;
#else
    surface.shadow = SampleShadowMapViewports(fsShadowCoordinates);
#endif
    OutputShadedSurface(surface);
}
)";

// The order matters: main calls OutputShadedSurface, so kLitShading has to come before
// kLitFragmentMain.
std::string LitFragment() { return std::string("#include \"kel_shader_api.frag\"\n") + kLitShading + kLitFragmentMain; }

// Both stages get the same definitions. SKINNED changes only the vertex stage and NORMAL_MAP only
// the fragment stage, but both stages of a variant must agree on what they pass between them.
InternalShaderText LitProgram(const char* programName, const std::string& definitions)
{
    return {Stage(programName, definitions, kLitVertex), Stage(programName, definitions, LitFragment())};
}

// The decal box only needs its place on the screen.
constexpr const char* kPositionOnlyVertex = R"(#include "kel_shader_api.vert"
in vec3 vsPosition;
void main()
{
    mat4 objectToWorld;
    mat4 objectToView;
    mat4 objectToProjection;
    GetObjectTransforms(objectToWorld, objectToView, objectToProjection);
    gl_Position = vec4(vsPosition, 1.0) * objectToProjection;
}
)";

// Rebuilds the surface under the decal box from the depth texture. The pixel's view position is
// taken into box space and offset by (0.5, 0.5, 0), so box x and y from -0.5 to 0.5 land on 0 to 1
// for the uv, and z from 0 to 0.5 is kept. Pixels outside are discarded. ExtrapolatedDepth
// continues reciprocal depth linearly: with d1 = 0.4 and d2 = 0.5 it gives 0.2 / 0.6 = 0.333,
// since 1/x = 2/0.4 - 1/0.5 = 3. The normal comes from whichever neighbours continue the centre
// best.
constexpr const char* kDecalFragmentMain = R"(
uniform sampler2D sDepthTexture;
uniform mat4 uObjectToView;
uniform mat4 uWorldToView;
uniform mat4 uViewToProjection;

mat4 projectionToView;

float DepthAt(ivec2 texel)
{
    return texelFetch(sDepthTexture, clamp(texel, ivec2(0), textureSize(sDepthTexture, 0) - 1), 0).r;
}

vec3 ViewPositionAt(ivec2 texel)
{
    vec2 screen = (vec2(texel) + 0.5) / vec2(textureSize(sDepthTexture, 0));
    vec4 position = vec4(screen * 2.0 - 1.0, DepthAt(texel) * 2.0 - 1.0, 1.0) * projectionToView;
    return position.xyz / position.w;
}

// The centre's depth as the two texels on one side continue it.
float ExtrapolatedDepth(ivec2 centre, ivec2 side)
{
    float d1 = DepthAt(centre + side);
    float d2 = DepthAt(centre + 2 * side);
    return d1 * d2 / (2.0 * d2 - d1);
}

// The one-texel position step along an axis, taken on the side whose depths
// continue the centre's surface best, so that edges do not bend the normal.
vec3 SurfaceStep(ivec2 centre, ivec2 axis, vec3 position, float depth)
{
    bool before = abs(ExtrapolatedDepth(centre, -axis) - depth) < abs(ExtrapolatedDepth(centre, axis) - depth);
    return before ? position - ViewPositionAt(centre - axis) : ViewPositionAt(centre + axis) - position;
}

void main()
{
    projectionToView = inverse(uViewToProjection);
    ivec2 centre = ivec2(gl_FragCoord.xy);
    vec3 viewPosition = ViewPositionAt(centre);
    vec3 decal = (vec4(viewPosition, 1.0) * inverse(uObjectToView)).xyz + vec3(0.5, 0.5, 0.0);
    if (any(lessThan(decal, vec3(0.0))) || decal.x > 1.0 || decal.y > 1.0 || decal.z > 0.5) {
        discard;
    }
    float depth = DepthAt(centre);
    vec3 tangent = normalize(SurfaceStep(centre, ivec2(1, 0), viewPosition, depth));
    vec3 bitangent = normalize(SurfaceStep(centre, ivec2(0, 1), viewPosition, depth));
    vec3 viewNormal = normalize(cross(tangent, bitangent));
    mat3 viewToWorld = inverse(mat3(uWorldToView));
    vec3 worldPosition = (vec4(viewPosition, 1.0) * inverse(uWorldToView)).xyz;
    vec3 worldNormal = normalize(viewNormal * viewToWorld);
    vec4 shadowCoordinates[4];
    PrepareShadowCoordinates(worldPosition, worldNormal, mat4(1.0), shadowCoordinates);

    Surface surface;
    surface.color = vec4(1.0);
    surface.uv = decal.xy;
    surface.viewNormal = viewNormal;
    surface.worldNormal = worldNormal;
    surface.viewToEye = -viewPosition;
    surface.viewSunDirection = (vec4(uSunLightDirection.xyz, 0.0) * uWorldToView).xyz;
    surface.viewToWorld = viewToWorld;
    surface.shadow = SampleShadowMapViewports(shadowCoordinates);
    OutputShadedSurface(surface);
}
)";

// Used by High Detail, its occlusion variant, the skinned program and the decal.
constexpr const char* kFullLighting = "#define NORMAL_MAP\n#define ENVIRONMENT_MAP\n";

// ---------------------------------------------------------------------------
// Screen-space programs, drawn on the full-screen quad.

constexpr const char* kScreenQuadVertex = R"(in vec3 vsPosition;
in vec2 vsTextureUV;
out vec2 fsUV;
void main()
{
    gl_Position = vec4(vsPosition.xy, 1.0, 1.0);
    fsUV = vsTextureUV;
}
)";

// Screen programs declare only the first output.
constexpr const char* kScreenFragmentHead = R"(#include "kel_shader_api.frag"
in vec2 fsUV;
out vec4 finalFragColor;
)";

// Screen programs take no definitions. Their vertex stage sets depth 1 and w 1, passes the quad's
// uv straight through and needs no shader API include.
InternalShaderText ScreenProgram(const char* programName, const std::string& fragmentBody)
{
    return {Stage(programName, "", kScreenQuadVertex), Stage(programName, "", kScreenFragmentHead + fragmentBody)};
}

// View positions from the depth buffer with the projection's elements 0, 5,
// 10 and 14: z is the distance in front of the camera (the near plane at
// depth 0, the far plane at depth 1).
constexpr const char* kDepthReconstruction = R"(
uniform mat4 uViewToProjection;

vec3 ViewPositionFromDepth(sampler2D depthTexture, vec2 uv)
{
    float depth = texture(depthTexture, uv).r;
    float z = uViewToProjection[2][3] / (2.0 * depth - 1.0 + uViewToProjection[2][2]);
    return vec3((2.0 * uv.x - 1.0) / uViewToProjection[0][0] * z, (2.0 * uv.y - 1.0) / uViewToProjection[1][1] * z, z);
}

// The one-texel step of the surface along an axis, from the side whose depth
// differs less from the centre's.
vec3 SurfaceStepFromDepth(sampler2D depthTexture, vec2 uv, vec2 texel, vec3 centre)
{
    vec3 before = centre - ViewPositionFromDepth(depthTexture, uv - texel);
    vec3 after = ViewPositionFromDepth(depthTexture, uv + texel) - centre;
    return abs(before.z) < abs(after.z) ? before : after;
}
)";

// The occlusion kernel: a hemisphere around +z, denser near the centre. The
// first three samples are fixed; the rest spiral outwards at growing lengths.
std::string OcclusionKernel()
{
    // This count must match kKernel[32] and the 32-sample loop and divisor in
    // kAmbientOcclusionMain.
    constexpr int kSamples = 32;
    // The angle in radians between one spiral sample and the next.
    constexpr float kGoldenAngle = 2.39996323f;
    // Indices 0 to 2 take these values as they stand instead of the spiral.
    const float fixedSamples[3][3] = {{0.192f, -0.0512f, 0.0905f}, {-0.0584f, 0.0987f, 0.000066f},
        {0.0959f, -0.0615f, 0.5f}};
    std::string text = "const vec3 kKernel[32] = vec3[32](";
    for (int index = 0; index < kSamples; ++index) {
        float sample[3];
        if (index < 3) {
            std::copy(fixedSamples[index], fixedSamples[index] + 3, sample);
        }
        else {
            // The height falls from near the +z axis towards the rim: index 3 gives 1 - 3.5/32 =
            // 0.891, and index 31 gives 1 - 31.5/32 = 0.016.
            const float z = 1.0f - (static_cast<float>(index) + 0.5f) / kSamples;
            // The radius that keeps (ring, z) a unit direction before it is scaled by length.
            const float ring = std::sqrt(1.0f - z * z);
            const float angle = kGoldenAngle * static_cast<float>(index);
            const float fraction = static_cast<float>(index) / kSamples;
            // The length grows with the square of the index: index 3 gives 0.1 + 0.9 * (3/32)^2 =
            // 0.108, and index 31 gives 0.1 + 0.9 * (31/32)^2 = 0.945.
            const float length = 0.1f + 0.9f * fraction * fraction;
            sample[0] = ring * std::cos(angle) * length;
            sample[1] = ring * std::sin(angle) * length;
            sample[2] = z * length;
        }
        // Writes each sample as a GLSL vec3 with six decimals, comma-separated after the first,
        // inside the array constructor.
        text += Grellwick::Core::FormatString("%svec3(%.6f, %.6f, %.6f)", index == 0 ? "" : ", ", sample[0],
            sample[1], sample[2]).GetText();
    }
    // Closes the constructor; the text is placed before kAmbientOcclusionMain, which reads
    // kKernel.
    return text + ");\n";
}

// View positions are rebuilt from depth with z positive in front of the camera. The kernel is
// turned about the surface normal by one of 25 angles from the pixel's place in a 5 x 5 tile;
// pixel (1, 0) gets 1 * 2pi/25 * 9. Each sample, scaled by kRadius 0.5, is projected back to uv.
// It counts as occluded when the scene there lies at least kBias closer than the sample. Its
// weight is smoothstep of kRadius over the depth gap, so a gap of 1 weighs 0.5. The output is 1
// with nothing occluded and 0 with every sample occluded.
constexpr const char* kAmbientOcclusionMain = R"(
uniform sampler2D sDepthTexture;
const float kRadius = 0.5;
const float kBias = 0.02;

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(sDepthTexture, 0));
    vec3 centre = ViewPositionFromDepth(sDepthTexture, fsUV);
    vec3 tangent = SurfaceStepFromDepth(sDepthTexture, fsUV, vec2(texel.x, 0.0), centre);
    vec3 bitangent = SurfaceStepFromDepth(sDepthTexture, fsUV, vec2(0.0, texel.y), centre);
    // Towards the camera, which looks along +z here.
    vec3 normal = normalize(cross(bitangent, tangent));
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    float angle = float(pixel.x % 5 + 5 * (pixel.y % 5)) * (2.0 * kPi / 25.0) * 9.0;
    vec3 across = normalize(tangent - normal * dot(tangent, normal));
    vec3 rotated = across * cos(angle) + cross(normal, across) * sin(angle);
    mat3 basis = mat3(rotated, cross(normal, rotated), normal);
    float occlusion = 0.0;
    for (int index = 0; index < 32; ++index) {
        vec3 samplePosition = centre + basis * kKernel[index] * kRadius;
        vec2 sampleUV = vec2(samplePosition.x * uViewToProjection[0][0], samplePosition.y * uViewToProjection[1][1]) /
            samplePosition.z * 0.5 + 0.5;
        float sceneDepth = ViewPositionFromDepth(sDepthTexture, sampleUV).z;
        float inRange = smoothstep(0.0, 1.0, kRadius / abs(centre.z - sceneDepth));
        occlusion += (sceneDepth <= samplePosition.z - kBias ? 1.0 : 0.0) * inRange;
    }
    finalFragColor = vec4(vec3(1.0 - occlusion / 32.0), 1.0);
}
)";

// The occlusion in sAlbedoTexture, the depth in sMetalnessTexture.
constexpr const char* kAmbientBlurMain = R"(
void main()
{
    vec2 texel = 1.0 / vec2(textureSize(sMetalnessTexture, 0));
    vec3 centre = ViewPositionFromDepth(sMetalnessTexture, fsUV);
    vec3 tangent = SurfaceStepFromDepth(sMetalnessTexture, fsUV, vec2(texel.x, 0.0), centre);
    vec3 bitangent = SurfaceStepFromDepth(sMetalnessTexture, fsUV, vec2(0.0, texel.y), centre);
    float total = 0.0;
    float weights = 0.0;
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            vec2 uv = fsUV + vec2(x, y) * texel;
            float planeZ = (centre + tangent * float(x) + bitangent * float(y)).z;
            float weight = clamp(1.0 - abs(ViewPositionFromDepth(sMetalnessTexture, uv).z - planeZ) / 0.05, 0.0, 1.0);
            total += texture(sAlbedoTexture, uv).r * weight;
            weights += weight;
        }
    }
    finalFragColor = vec4(vec3(total / max(weights, 0.00001)), 1.0);
}
)";

// ---------------------------------------------------------------------------
// Instanced programs: billboards and particles.

constexpr const char* kBillboardVertex = R"(#include "kel_shader_api.vert"
uniform vec2 uViewportSize;
// size.z above 0.5: a constant size on the screen, in pixels.
struct BillboardInstance {
    vec4 position;
    vec4 size;
    vec4 uvs;
    vec4 color;
};
layout(std140) uniform Billboards
{
    BillboardInstance uBillboards[256];
};
out vec4 fsColor;
out vec2 fsUV;

const vec2 kCorners[4] = vec2[4](vec2(-0.5, 0.5), vec2(0.5, 0.5), vec2(-0.5, -0.5), vec2(0.5, -0.5));

void main()
{
    BillboardInstance billboard = uBillboards[gl_InstanceID];
    vec2 corner = kCorners[gl_VertexID % 4];
    vec4 position = vec4(billboard.position.xyz, 1.0);
    if (billboard.size.z > 0.5) {
        gl_Position = position * uWorldToView * uViewToProjection;
        gl_Position.xy += corner * billboard.size.xy / uViewportSize * gl_Position.w;
    }
    else {
        // The camera's right and up axes in world space.
        vec3 right = uWorldToView[0].xyz;
        vec3 up = uWorldToView[1].xyz;
        position.xyz += right * corner.x * billboard.size.x + up * corner.y * billboard.size.y;
        gl_Position = position * uWorldToView * uViewToProjection;
    }
    fsUV = vec2(corner.x < 0.0 ? billboard.uvs.x : billboard.uvs.z, corner.y > 0.0 ? billboard.uvs.y : billboard.uvs.w);
    fsColor = vec4(billboard.color.rgb, 1.0) * billboard.color.a;
}
)";

// Billboards and particles: a texel under the instance colour's alpha.
constexpr const char* kInstanceFragmentHead = R"(#include "kel_shader_api.frag"
in vec4 fsColor;
in vec2 fsUV;
out vec4 finalFragColor;
// Nothing for the occlusion pass to add (see the lit programs).
out vec4 finalAmbientColor;

// The texel and its alpha under the instance colour; fainter than 0.05 is dropped.
vec4 VisibleTexel(out float alpha)
{
    vec4 texel = texture(sAlbedoTexture, fsUV);
    alpha = texel.a * fsColor.a;
    if (alpha < 0.05) {
        discard;
    }
    return texel;
}
)";

// The instance colour comes in already multiplied by its alpha, and VisibleTexel has dropped
// texels whose combined alpha is below 0.05. The ambient output is written as zero so the
// occlusion pass adds nothing here.
constexpr const char* kBillboardFragmentMain = R"(
void main()
{
    float alpha;
    vec4 texel = VisibleTexel(alpha);
    finalFragColor = MakeFinalOutputColor((fsColor * uMaterialColor * texel).rgb, alpha);
    finalAmbientColor = vec4(0.0);
}
)";
// Rotates and scales the particle mesh by position.w, then moves it to position.xyz. The result is
// already in world space, so PrepareShadowCoordinates gets the identity matrix. Each record is
// three vec4 (48 bytes under std140), and gl_InstanceID picks one of at most 256 per draw. This
// matches InstanceBuffer::Stream, whose record stride is mBytes / 256.
constexpr const char* kParticleVertex = R"(#include "kel_shader_api.vert"
in vec3 vsPosition;
in vec3 vsNormal;
in vec2 vsTextureUV;
// position.w is the scale; rotation holds the x, y and z angles.
struct ParticleInstance {
    vec4 position;
    vec4 rotation;
    vec4 color;
};
layout(std140) uniform Particle
{
    ParticleInstance uParticles[256];
};
out vec4 fsColor;
out vec2 fsUV;
out vec4 fsShadowCoordinates[4];

// The three symmetric rotations, applied x first.
mat3 ParticleRotation(vec3 angles)
{
    vec3 s = sin(angles);
    vec3 c = cos(angles);
    mat3 x = mat3(1.0, 0.0, 0.0, 0.0, s.x, c.x, 0.0, c.x, -s.x);
    mat3 y = mat3(s.y, 0.0, c.y, 0.0, 1.0, 0.0, c.y, 0.0, -s.y);
    mat3 z = mat3(s.z, c.z, 0.0, c.z, -s.z, 0.0, 0.0, 0.0, 1.0);
    return x * y * z;
}

void main()
{
    ParticleInstance particle = uParticles[gl_InstanceID];
    mat3 rotation = ParticleRotation(particle.rotation.xyz);
    vec3 position = vsPosition * rotation * particle.position.w + particle.position.xyz;
    vec3 normal = normalize(vsNormal * rotation);
    vec4 shadowCoordinates[4];
    PrepareShadowCoordinates(position, normal, mat4(1.0), shadowCoordinates);
    for (int cascade = 0; cascade < 4; ++cascade) {
        fsShadowCoordinates[cascade] = shadowCoordinates[cascade];
    }
    fsColor = particle.color;
    fsUV = vsTextureUV;
    gl_Position = vec4(position, 1.0) * uWorldToView * uViewToProjection;
}
)";

// Uses one comparison in the cascade FindShadowCascade returns. A negative result means outside
// every cascade, and the particle is then fully lit. Shadow is floored at 0.225, so shadowed
// particles keep some light.
constexpr const char* kParticleFragmentMain = R"(
in vec4 fsShadowCoordinates[4];
void main()
{
    float alpha;
    vec4 texel = VisibleTexel(alpha);
    // One depth comparison, no filtering.
    float shadow = 1.0;
    int cascade = FindShadowCascade(fsShadowCoordinates, 0.0);
    if (cascade >= 0) {
        vec3 coordinate = fsShadowCoordinates[cascade].xyz;
        shadow = texture(sShadowTexture,
            vec3(ShadowAtlasCoordinate(cascade, coordinate.xy), coordinate.z - uShadowBias[cascade]));
    }
    vec3 color = fsColor.rgb * uMaterialColor.rgb * alpha * texel.rgb * max(0.225, shadow);
    finalFragColor = vec4(to_linear(color), alpha);
    finalAmbientColor = vec4(0.0);
}
)";

// ---------------------------------------------------------------------------
// Sky, ground grid, shadow depth and debug lines.

constexpr const char* kSkyVertex = R"(in vec3 vsPosition;
uniform mat4 uObjectToProjection;
// The view ray through the far plane, in homogeneous world coordinates.
out vec4 fsViewRay;
void main()
{
    gl_Position = vec4(vsPosition.xy, 1.0, 1.0);
    fsViewRay = gl_Position * inverse(uObjectToProjection);
}
)";

// Daylight after Preetham: Rayleigh and Mie scattering of the sun's light
// (wavelengths in metres), a Henyey-Greenstein phase and a sun disc.
constexpr const char* kSkyFragment = R"(#include "kel_shader_api.frag"
uniform float uSkyLuminance;
uniform float uSkyTurbidity;
uniform float uSkyReileigh;
in vec4 fsViewRay;
out vec4 finalFragColor;
out vec4 finalAmbientColor;

const vec3 kUp = vec3(0.0, 1.0, 0.0);
const vec3 kWavelengths = vec3(680e-9, 550e-9, 450e-9);
const vec3 kMieK = vec3(0.686, 0.678, 0.666);
const float kMieCoefficient = 0.005;
const float kMieDirectionalG = 0.8;
const float kSunDiscCosine = 0.99996192306417 * 0.9995;

vec3 TotalMie(float turbidity)
{
    float concentration = 0.2 * turbidity * 1e-17;
    return 0.434 * concentration * kPi * pow(2.0 * kPi / kWavelengths, vec3(2.0)) * kMieK;
}

void main()
{
    vec3 sun = normalize(uSunLightDirection.xyz);
    vec3 direction = normalize(fsViewRay.xyz / fsViewRay.w);
    float cosTheta = dot(direction, sun);
    float sunfade = 1.0 - clamp(1.0 - exp(sun.y / 450000.0), 0.0, 1.0);
    float rayleigh = uSkyReileigh - (1.0 - sunfade);
    float sunIntensity = 1000.0 * max(0.0, 1.0 - exp(-((kPi / 1.95) - acos(dot(sun, kUp))) / 1.5));
    vec3 betaR = 0.00054532832366 / vec3(94.0, 40.0, 18.0) * rayleigh;
    vec3 betaM = TotalMie(uSkyTurbidity) * kMieCoefficient;

    float zenith = acos(max(0.0, dot(kUp, direction)));
    float airMass = 1.0 / (cos(zenith) + 0.15 * pow(93.885 - degrees(zenith), -1.253));
    vec3 extinction = exp(-(betaR * 8400.0 * airMass + betaM * 1250.0 * airMass));

    float c = cosTheta * 0.5 + 0.5;
    float rayleighPhase = 3.0 / (16.0 * kPi) * (1.0 + c * c);
    float g = kMieDirectionalG;
    float miePhase = (1.0 / (4.0 * kPi)) * (1.0 - g * g) / pow(1.0 - 2.0 * g * cosTheta + g * g, 1.5);
    vec3 scattered = sunIntensity * (betaR * rayleighPhase + betaM * miePhase) / (betaR + betaM);
    vec3 inScattering = pow(scattered * (1.0 - extinction), vec3(1.5));
    inScattering *= mix(vec3(1.0), pow(scattered * extinction, vec3(0.5)), clamp(pow(1.0 - dot(kUp, sun), 5.0), 0.0, 1.0));

    float sunDisc = smoothstep(kSunDiscCosine, kSunDiscCosine + 0.001, cosTheta);
    vec3 base = 0.1 * extinction + 19000.0 * sunIntensity * extinction * sunDisc;
    vec3 color = ((inScattering + base) * 0.04 + vec3(0.0, 0.001, 0.0025) * 0.3) * log2(2.0 / pow(uSkyLuminance, 4.0));
    color = pow(max(color, vec3(0.0)), vec3(1.0 / (1.2 + 1.2 * sunfade)));
    color *= mix(0.75, 1.0, clamp(dot(direction, kUp) * 0.5 + 0.5, 0.0, 1.0));
    finalFragColor = MakeFinalOutputColor(pow(0.75 * color, vec3(2.2)), 1.0);
    finalAmbientColor = vec4(0.0);
}
)";

// fsGroundPosition is the world x and z the lines are drawn from. fsQuadPosition maps the uv to
// -1..1, so its length is 0 at the quad's centre and 1 at its edge midpoints.
constexpr const char* kGridVertex = R"(#include "kel_shader_api.vert"
in vec3 vsPosition;
in vec2 vsTextureUV;
out vec2 fsGroundPosition;
out vec2 fsQuadPosition;
void main()
{
    mat4 objectToWorld;
    mat4 objectToView;
    mat4 objectToProjection;
    GetObjectTransforms(objectToWorld, objectToView, objectToProjection);
    fsGroundPosition = (vec4(vsPosition, 1.0) * objectToWorld).xz;
    fsQuadPosition = vsTextureUV * 2.0 - 1.0;
    gl_Position = vec4(vsPosition, 1.0) * objectToProjection;
}
)";

constexpr const char* kGridFragment = R"(#include "kel_shader_api.frag"
in vec2 fsGroundPosition;
in vec2 fsQuadPosition;
out vec4 finalFragColor;
// Nothing for the occlusion pass to add (see the lit programs).
out vec4 finalAmbientColor;

// 1 on a line of the grid with the given spacing, smoothed over 1.5 pixels.
float GridLines(float spacing)
{
    vec2 coordinate = fsGroundPosition / spacing;
    vec2 distance = abs(fract(coordinate - 0.5) - 0.5) / (fwidth(coordinate) * 1.5);
    return 1.0 - min(min(distance.x, distance.y), 1.0);
}

void main()
{
    float fade = max(0.0, 1.0 - length(fsQuadPosition));
    float strength = max(GridLines(10.0), max(0.75 * fade * GridLines(1.0), 0.5 * fade * fade * GridLines(0.25)));
    float grey = 0.5 * pow(strength, 1.45) * fade;
    finalFragColor = vec4(to_linear(vec3(grey)), pow(strength, 1.45) * fade);
    finalAmbientColor = vec4(0.0);
}
)";

// With the viewport-index extension and more than one viewport, one draw
// sends instance i to cascade i mod 4 and reads its transform at i / 4.
constexpr const char* kShadowVertex = R"(#extension GL_AMD_vertex_shader_viewport_index : enable
#include "kel_shader_api.vert"
in vec3 vsPosition;
in vec4 vsColor;
in vec2 vsTextureUV;
uniform mat4 uShadowMatrices[4];
uniform int uTotalViewportCount;
uniform int uCurrentViewportIndex;
out vec4 fsColor;
out vec2 fsUV;
void main()
{
    int viewportCount = max(uTotalViewportCount, 1);
    mat4 objectToWorld = uInstancedRendering == 1 ? uInstancedObjectToWorld[gl_InstanceID / viewportCount] : uObjectToWorld;
    int viewport = uCurrentViewportIndex;
#ifdef GL_AMD_vertex_shader_viewport_index
    if (viewportCount > 1) {
        viewport = gl_InstanceID % viewportCount;
        gl_ViewportIndex = viewport;
    }
#endif
    gl_Position = vec4(vsPosition, 1.0) * objectToWorld * uShadowMatrices[clamp(viewport, 0, 3)];
    fsColor = vsColor;
    fsUV = vsTextureUV;
}
)";

// The 0.25 alpha cut-off is the same one OutputShadedSurface uses, so cut-out surfaces cast
// shadows in the shape they are drawn. The colour written is constant.
constexpr const char* kShadowFragment = R"(#include "kel_shader_api.frag"
in vec4 fsColor;
in vec2 fsUV;
out vec4 finalFragColor;
void main()
{
    if (fsColor.a * uMaterialColor.a * texture(sAlbedoTexture, fsUV).a < 0.25) {
        discard;
    }
    finalFragColor = vec4(1.0);
}
)";

// Takes uObjectToProjection directly, without the shader API include.
constexpr const char* kVisualizationVertex = R"(in vec3 vsPosition;
in vec4 vsColor;
uniform mat4 uObjectToProjection;
out vec4 fsColor;
void main()
{
    gl_Position = vec4(vsPosition, 1.0) * uObjectToProjection;
    fsColor = vsColor;
}
)";

// Raises the vertex colour to the power 2.2 and writes a zero ambient output.
constexpr const char* kVisualizationFragment = R"(in vec4 fsColor;
out vec4 finalFragColor;
// Nothing for the occlusion pass to add (see the lit programs).
out vec4 finalAmbientColor;
void main()
{
    finalFragColor = vec4(pow(fsColor.rgb, vec3(2.2)), fsColor.a);
    finalAmbientColor = vec4(0.0);
}
)";

// Vertex and fragment bodies as given, with no definitions.
InternalShaderText Program(const char* programName, const std::string& vertex, const std::string& fragment)
{
    return {Stage(programName, "", vertex), Stage(programName, "", fragment)};
}

} // namespace

// The vertex stage draws the quad at depth 1 and unprojects each corner with the inverse of
// uObjectToProjection to get a world-space view ray. The fragment stage scatters the sun's light
// along that ray, draws a sun disc that turns on over 0.001 of cosine, raises the result to the
// power 2.2 and sends it through MakeFinalOutputColor.
InternalShaderText SkyShaderText() { return Program("Sky", kSkyVertex, kSkyFragment); }

// Grid lines on the world x-z plane, faded towards the quad's edges.
InternalShaderText GridShaderText() { return Program("Grid", kGridVertex, kGridFragment); }

// Normals skip the inverse transpose, and the sun's angle stands in for shadows. With no
// environment map, radiance and irradiance are 1, and there is no normal map. The colour is
// tone-mapped in the shader with the ambient light included, and the ambient output is zero.
InternalShaderText NoDetailShaderText()
{
    return LitProgram("No Detail", "#define NORMAL_UNCORRECTED\n#define SUN_SMOOTHSTEP\n#define SINGLE_OUTPUT\n");
}

// Adds the environment map and inverse-transpose normals to No Detail; it keeps the sun-angle
// shadow and the single tone-mapped output.
InternalShaderText LowDetailShaderText()
{
    return LitProgram("Low Detail",
        "#define NORMAL_BY_INVERSE_TRANSPOSE\n#define SUN_SMOOTHSTEP\n#define ENVIRONMENT_MAP\n#define SINGLE_OUTPUT\n");
}

// Samples the shadow map and uses the normal and environment maps, writing two outputs. The
// environment diffuse always goes to finalAmbientColor, and goes into the colour as well only
// while uIsAmbientOcclusionEnabled is false, so with occlusion on it reaches the picture only
// through the occlusion pass.
InternalShaderText HighDetailShaderText() { return LitProgram("High Detail", kFullLighting); }

// Unlike High Detail, the irradiance is not dimmed by shadow, the indirect term takes the full
// shadow factor, and the environment diffuse never enters the colour.
InternalShaderText HighDetailAmbientOcclusionShaderText()
{
    return LitProgram("High Detail Ambient Occlusion", std::string(kFullLighting) + "#define AMBIENT_OCCLUSION_VARIANT\n");
}

InternalShaderText BloomFilterShaderText()
{
    return ScreenProgram("Bloom Filter", R"(
void main()
{
    vec3 color = texture(sAlbedoTexture, fsUV).rgb;
    float brightness = dot(color, vec3(0.2126, 0.7152, 0.0722));
    finalFragColor = vec4(color * max(0.0, brightness - 1.0) / max(brightness, 0.001), 1.0);
}
)");
}

// A 7-tap blur along uBlurDirection at mip uMipLevel. The weights add up to 1, so overall
// brightness is kept, and the fractional offsets land between texels.
InternalShaderText BloomDownShaderText()
{
    return ScreenProgram("Bloom Down", R"(
uniform int uMipLevel;
uniform vec2 uBlurDirection;
const float kOffsets[7] = float[7](-5.21052631578947, -3.31578947368421, -1.42105263157895, 0.0, 1.42105263157895,
    3.31578947368421, 5.21052631578947);
const float kWeights[7] = float[7](0.0148051948051948, 0.103636363636364, 0.288701298701299, 0.185714285714286,
    0.288701298701299, 0.103636363636364, 0.0148051948051948);
void main()
{
    vec2 texel = 1.0 / vec2(textureSize(sAlbedoTexture, uMipLevel));
    vec3 sum = vec3(0.0);
    for (int tap = 0; tap < 7; ++tap) {
        sum += kWeights[tap] * textureLod(sAlbedoTexture, fsUV + uBlurDirection * kOffsets[tap] * texel, float(uMipLevel)).rgb;
    }
    finalFragColor = vec4(sum, 1.0);
}
)");
}

// Copies mip level uMipLevel of the source as it is.
InternalShaderText BloomUpShaderText()
{
    return ScreenProgram("Bloom Up", R"(
uniform int uMipLevel;
void main()
{
    finalFragColor = textureLod(sAlbedoTexture, fsUV, float(uMipLevel));
}
)");
}

// Adds in the bloom texture at 0.05 of its strength.
InternalShaderText BloomCombineShaderText()
{
    return ScreenProgram("Bloom Combine", R"(
void main()
{
    finalFragColor = vec4(texture(sAlbedoTexture, fsUV).rgb * 0.05, 1.0);
}
)");
}

// The decal's fragment stage computes shadow coordinates itself, so it pulls in
// ShadowCoordinatesFunctions before the shared shading; its vertex stage needs only the position.
InternalShaderText DecalShaderText()
{
    const std::string fragment = std::string("#include \"kel_shader_api.frag\"\n") + ShadowCoordinatesFunctions() +
        kLitShading + kDecalFragmentMain;
    return {Stage("Decal", kFullLighting, kPositionOnlyVertex), Stage("Decal", kFullLighting, fragment)};
}

// Copies the source texture as it is, alpha included.
InternalShaderText SimpleCopyShaderText()
{
    return ScreenProgram("Simple Copy", R"(
void main()
{
    finalFragColor = texture(sAlbedoTexture, fsUV);
}
)");
}

// Clamps the scene to 0..1000, which removes negative values and bounds very bright ones. It then
// tone-maps with uCameraWhiteAndExposure.rgb.
InternalShaderText PostEffectsShaderText()
{
    return ScreenProgram("Post Effects", R"(
void main()
{
    vec3 color = clamp(texture(sAlbedoTexture, fsUV).rgb, 0.0, 1000.0);
    finalFragColor = vec4(TonemapToDisplay(color, uCameraWhiteAndExposure.rgb), 1.0);
}
)");
}

// Each vertex packs up to four bone indices and weights, a byte per influence, low byte first.
// Indices 0x00FF0203 give bones 3 and 2, skip 255, then bone 0; a weight byte of 191 gives 0.749.
// Up to 256 bone matrices are read from the ubAnimationTransforms block.
InternalShaderText AnimationShaderText()
{
    return LitProgram("Unstable/Test Animation", std::string(kFullLighting) + "#define SKINNED\n");
}

// With more than one viewport and the viewport-index extension, instance i reads its transform at
// i / viewportCount and draws into viewport i mod viewportCount. With four viewports, instance 6
// uses transform 1 and cascade 2. Otherwise uCurrentViewportIndex chooses the shadow matrix,
// clamped to 0..3.
InternalShaderText ShadowShaderText() { return Program("Shadow", kShadowVertex, kShadowFragment); }

// The depth reconstruction and the kernel have to come before the main body, which uses both.
InternalShaderText AmbientOcclusionShaderText()
{
    return ScreenProgram("Ambient Occlusion", kDepthReconstruction + OcclusionKernel() + kAmbientOcclusionMain);
}

// The ambient light times the square of the occlusion: an occlusion of 0.5 leaves a quarter.
InternalShaderText AmbientCombineShaderText()
{
    return ScreenProgram("Ambient Combine", R"(
void main()
{
    float occlusion = texture(sMetalnessTexture, fsUV).r;
    finalFragColor = texture(sAlbedoTexture, fsUV) * occlusion * occlusion;
}
)");
}

// A 5 x 5 blur, each tap weighted by how near its depth lies to the plane through the centre. A
// gap of 0.025 weighs 0.5, and gaps of 0.05 or more weigh 0. The floor on the divisor keeps a
// centre with no weighted taps from dividing by zero.
InternalShaderText AmbientBlurShaderText()
{
    return ScreenProgram("Ambient Blur", std::string(kDepthReconstruction) + kAmbientBlurMain);
}

// When size.z is above 0.5, the corner offset is added in clip space and multiplied by w, so the
// billboard keeps a fixed pixel size after the perspective divide. Otherwise it is sized in world
// units along the camera's right and up axes from uWorldToView. The corner comes from gl_VertexID
// mod 4; uvs.x and uvs.z give u for the left and right corners, uvs.y and uvs.w give v for the top
// and bottom.
InternalShaderText BillboardShaderText()
{
    return Program("Billboard", kBillboardVertex, std::string(kInstanceFragmentHead) + kBillboardFragmentMain);
}

// The particle mesh, lit by one shadow comparison per fragment.
InternalShaderText ParticleShaderText()
{
    return Program("Particle", kParticleVertex, std::string(kInstanceFragmentHead) + kParticleFragmentMain);
}

// Debug lines in their vertex colours, with nothing added by the occlusion pass.
InternalShaderText VisualizationShaderText()
{
    return Program("Visualization", kVisualizationVertex, kVisualizationFragment);
}

} // namespace Kelvane::kelImplementation
