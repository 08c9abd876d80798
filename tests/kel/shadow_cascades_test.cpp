// The cascades of the sun shadows without a graphics context: the splits
// against the table of known distances, a single cascade and the refusals,
// and the light matrices checked by what they do: every cascade's slice of
// the camera frustum lands inside its shadow map, whatever the sun's
// direction, a sun straight above included.
#include "kel/graphics/kel_cascaded_shadow_maps.h"

#include "grellwick/graphics/gw_screen.h"
#include "kel/graphics/kel_camera.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using Kelvane::Graphics::CascadedShadowMaps;
using Kelvane::Graphics::CascadeSplits;
using Kelvane::Graphics::ShadowSettings;

TEST(ShadowSplits, DefaultCascadesMatchTheKnownDistances)
{
    const CascadeSplits splits = CascadedShadowMaps::ComputeSplits(4, 1.0f, 500.0f, 0.756842f);
    ASSERT_EQ(splits.size(), 4u);
    const float nears[] = {1.0f, 17.06f, 34.16f, 53.53f};
    const float fars[] = {17.14f, 34.33f, 53.79f, 500.0f};
    for (size_t index = 0; index < 4; ++index) {
        EXPECT_NEAR(splits[index].first, nears[index], 0.01f) << "cascade " << index;
        EXPECT_NEAR(splits[index].second, fars[index], 0.01f) << "cascade " << index;
    }
    EXPECT_EQ(splits[0].first, 1.0f);
    EXPECT_EQ(splits[3].second, 500.0f);
    // Neighbours overlap by half a percent of the next start.
    for (size_t index = 0; index + 1 < 4; ++index) {
        EXPECT_FLOAT_EQ(splits[index].second, splits[index + 1].first * 1.005f);
    }
}

TEST(ShadowSplits, OneCascadeSpansTheWholeRange)
{
    const CascadeSplits splits = CascadedShadowMaps::ComputeSplits(1, 2.0f, 80.0f, 0.5f);
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0].first, 2.0f);
    EXPECT_EQ(splits[0].second, 80.0f);
}

TEST(ShadowSplits, NoCascadesOrANearPlaneAtZeroAreReported)
{
    VellmaraTest::ErrorRecorder errors;
    EXPECT_TRUE(CascadedShadowMaps::ComputeSplits(0, 1.0f, 500.0f, 0.75f).empty());
    EXPECT_TRUE(errors.Contains("Expected splits to be sized greater than zero."));
    errors.Clear();
    // Reported, and the splits are still made.
    EXPECT_EQ(CascadedShadowMaps::ComputeSplits(2, 0.0f, 100.0f, 0.75f).size(), 2u);
    EXPECT_TRUE(errors.Contains("Expected nearPlane to be larger, this could be divide by zero."));
}

// The row vector (point, 1) through the matrix, divided by w.
Vector3 Project(const Matrix4& m, const Vector3& p)
{
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) / w, (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) / w,
        (m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]) / w};
}

float Dot(const Matrix4& m, int columnA, int columnB)
{
    return m[columnA] * m[columnB] + m[4 + columnA] * m[4 + columnB] + m[8 + columnA] * m[8 + columnB];
}

TEST(ShadowCascades, EverySliceOfTheViewLandsInsideItsCascadeForAnySun)
{
    const uint16 savedWidth = Grellwick::Graphics::ScreenWidth();
    const uint16 savedHeight = Grellwick::Graphics::ScreenHeight();
    Grellwick::gwImplementation::SetScreenSize(320, 180);
    Kelvane::Graphics::Camera camera(std::numbers::pi_v<float> / 2.0f, 1.0f, 5000.0f);
    camera.LookAt({0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, {0.0f, 1.0f, 0.0f});
    const Matrix4 cameraToWorld = [&] {
        Matrix4 inverse;
        Grellwick::Math::ComputeInverse(camera.GetWorldToView(), inverse);
        return inverse;
    }();

    struct Case {
        const char* name;
        Vector3 sun;
        bool snapToTexels;
    };
    const Case cases[] = {
        {"the scene's default sun", {0.0f, 0.55f, 0.45f}, true},
        {"straight above", {0.0f, 1.0f, 0.0f}, true},
        {"straight above, unsnapped", {0.0f, 3.0f, 0.0f}, false},
        {"straight below", {0.0f, -1.0f, 0.0f}, true},
        {"low in the west", {-1.0f, 0.1f, 0.2f}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ShadowSettings settings;
        settings.mapSize = 256;
        settings.snapToTexels = test.snapToTexels;
        Matrix4 lightView;
        Matrix4 cascades[CascadedShadowMaps::kCascadeCount];
        CascadedShadowMaps::ComputeCascades(settings, camera.GetViewToProjection(), camera.GetWorldToView(), test.sun,
            lightView, cascades);

        // An orthonormal frame whose third axis points away from the sun.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(Dot(lightView, axis, axis), 1.0f, 1e-5f);
            EXPECT_NEAR(Dot(lightView, axis, (axis + 1) % 3), 0.0f, 1e-5f);
        }
        const Vector3 sun = Grellwick::Math::Vector3Normalized(test.sun);
        EXPECT_NEAR(lightView[2] * sun.x + lightView[6] * sun.y + lightView[10] * sun.z, -1.0f, 1e-5f);

        // Snapping moves a crop by up to one texel (2 / mapSize of clip space)
        // and widens the mirrored x scale by a fraction of a percent.
        const float limit = 1.0f + 2.0f / settings.mapSize + 0.01f;
        const CascadeSplits splits = CascadedShadowMaps::ComputeSplits(4, 1.0f, settings.shadowDistance, settings.splitBlend);
        for (int cascade = 0; cascade < CascadedShadowMaps::kCascadeCount; ++cascade) {
            const Matrix4 worldToShadow = Grellwick::Math::MultiplyMatricesCopy(lightView, cascades[cascade]);
            for (const float distance : {splits[cascade].first, splits[cascade].second}) {
                for (const float signX : {-1.0f, 1.0f}) {
                    for (const float signY : {-1.0f, 1.0f}) {
                        const Vector3 viewCorner{signX * distance / camera.GetViewToProjection()[0],
                            signY * distance / camera.GetViewToProjection()[5], -distance};
                        const Vector3 shadow = Project(worldToShadow, Project(cameraToWorld, viewCorner));
                        EXPECT_LE(std::fabs(shadow.x), limit) << "cascade " << cascade;
                        EXPECT_LE(std::fabs(shadow.y), limit) << "cascade " << cascade;
                    }
                }
            }
        }
    }
    Grellwick::gwImplementation::SetScreenSize(savedWidth, savedHeight);
}

} // namespace
