// Billboards drawn with the built-in billboard program: world-sized ones
// shrink with distance and screen-sized ones keep their pixels; one draw per
// texture and 256 billboards, hidden ones taking no place; the depth state
// afterwards; and drawing without or after a lost context.
#include "effects_fixture.h"

#include "draw_recorder.h"

#include "kel/graphics/kel_camera.h"
#include "kel/graphics/kel_internal_shaders.h"

#include <numbers>
#include <utility>
#include <vector>

using namespace Kelvane::Graphics;
using Grellwick::Graphics::TextureHandle;
using Grellwick::Graphics::theTextureManager;
using VellmaraTest::DrawRecorder;
using VellmaraTest::ErrorRecorder;

namespace {

// Billboards in the shared store for the life of the object.
class PlacedBillboards {
public:
    PlacedBillboards() = default;
    ~PlacedBillboards()
    {
        for (const auto& [texture, identifier] : mPlaced) {
            RemoveBillboard(texture, identifier);
        }
    }
    PlacedBillboards(const PlacedBillboards&) = delete;
    PlacedBillboards& operator=(const PlacedBillboards&) = delete;

    void Add(TextureHandle texture, const Billboard& billboard)
    {
        AddBillboard(texture, billboard);
        mPlaced.emplace_back(texture, billboard.identifier);
    }

private:
    std::vector<std::pair<TextureHandle, int32>> mPlaced;
};

const int kOwner = 0;

Billboard Shown(int32 identifier, Grellwick::Math::Vector3 position, Grellwick::Math::Vector2 size,
    bool constrainedSize = false)
{
    Billboard billboard;
    billboard.identifier = identifier;
    billboard.position = position;
    billboard.size = size;
    billboard.constrainedSize = constrainedSize;
    billboard.reference = &kOwner;
    return billboard;
}

class BillboardsTest : public VellmaraTest::EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        OpenWithTarget();
        const uint32 white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        mTexture = theTextureManager.CreateTextureFromPixels(2, 2, Grellwick::Graphics::TextureFormat::ARGB8, white, false);
    }

    void TearDown() override
    {
        theTextureManager.DestroyTexture(mTexture);
        EffectsTest::TearDown();
    }

    // The billboards seen from distance units in front of the origin.
    void DrawFrom(float distance)
    {
        Camera camera(std::numbers::pi_v<float> / 2.0f, 0.1f, 100.0f);
        camera.LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, distance}, {0.0f, 1.0f, 0.0f});
        BeginFrame();
        SetCamera(camera.GetViewToProjection(), camera.GetWorldToView());
        theShaderManager.PushShader(BillboardShader);
        RenderBillboards();
        theShaderManager.PopShader();
    }

    // Drawn pixels of the middle row between two columns.
    static int DrawnWidth(int fromColumn, int toColumn)
    {
        int drawn = 0;
        for (int column = fromColumn; column < toColumn; ++column) {
            drawn += ReadGlPixel(column, 128)[3] != 0 ? 1 : 0;
        }
        return drawn;
    }

    TextureHandle mTexture;
};

} // namespace

TEST_F(BillboardsTest, WorldSizedOnesShrinkWithDistanceScreenSizedOnesDoNot)
{
    ErrorRecorder errors;
    VellmaraTest::ScopedShaderValue white(BillboardShader, "uMaterialColor", {1.0f, 1.0f, 1.0f, 1.0f});
    PlacedBillboards placed;
    // A unit square in the world on the left, 40 pixels wide on the right.
    placed.Add(mTexture, Shown(1, {-1.0f, 0.0f, 0.0f}, {1.0f, 1.0f}));
    placed.Add(mTexture, Shown(2, {1.0f, 0.0f, 0.0f}, {40.0f, 40.0f}, true));

    for (const bool afterContextLoss : {false, true}) {
        SCOPED_TRACE(afterContextLoss);
        if (afterContextLoss) {
            RecreateContext();
        }
        DrawFrom(2.0f);
        const int nearWorld = DrawnWidth(0, 128);
        const int nearScreen = DrawnWidth(128, 256);
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_TRUE);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EndFrame();
        DrawFrom(4.0f);
        const int farWorld = DrawnWidth(0, 128);
        const int farScreen = DrawnWidth(128, 256);
        EndFrame();
        // Half the window's width spans the distance at a right-angled field of view.
        EXPECT_NEAR(nearWorld, 64, 2);
        EXPECT_NEAR(farWorld, 32, 2);
        EXPECT_GT(nearScreen, 10);
        EXPECT_EQ(nearScreen, farScreen);
    }
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(BillboardsTest, OneDrawATextureAnd256BillboardsHiddenOnesTakeNoPlace)
{
    ErrorRecorder errors;
    {
        // Nothing stored: nothing drawn and nothing changed.
        DrawRecorder recorder;
        glDisable(GL_DEPTH_TEST);
        RenderBillboards();
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(recorder.Calls().empty());
    }
    const uint32 white = 0xFFFFFFFF;
    const TextureHandle second =
        theTextureManager.CreateTextureFromPixels(1, 1, Grellwick::Graphics::TextureFormat::ARGB8, &white, false);
    {
        PlacedBillboards placed;
        for (int32 index = 0; index < 300; ++index) {
            placed.Add(mTexture, Shown(index, {0.0f, 0.0f, 0.0f}, {0.1f, 0.1f}));
        }
        for (int32 index = 300; index < 310; ++index) {
            Billboard hidden = Shown(index, {0.0f, 0.0f, 0.0f}, {0.1f, 0.1f});
            if (index % 2 == 0) {
                hidden.visible = false;
            }
            else {
                hidden.reference = nullptr;
            }
            placed.Add(mTexture, hidden);
        }
        placed.Add(second, Shown(0, {0.0f, 0.0f, 0.0f}, {0.1f, 0.1f}));
        DrawRecorder recorder;
        DrawFrom(2.0f);
        EndFrame();
        EXPECT_EQ(recorder.InstanceCounts(), (std::vector<int>{256, 44, 1}));

        // Without a context the store is not drawn.
        DestroyBillboardsContext();
        recorder.Clear();
        RenderBillboards();
        EXPECT_TRUE(recorder.Calls().empty());
        EXPECT_TRUE(errors.Contains("CreateGraphicsContext was never called before RenderBillboards."));
        CreateBillboardsContext();
    }
    theTextureManager.DestroyTexture(second);
}
