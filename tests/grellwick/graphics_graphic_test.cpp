// Placement, drawing order and sizes of graphics and graphic lists, observed
// through the renderer's object matrix (no graphics context needed).
#include "grellwick/graphics/gw_camera.h"
#include "grellwick/graphics/gw_graphic_list.h"
#include "grellwick/graphics/gw_renderer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Grellwick;
using namespace Grellwick::Graphics;
using Math::Vector2;
namespace Renderer = gwImplementation::Renderer;

namespace {

// A drawable of a given size that records what happens to it.
class Box : public Graphic {
public:
    Box(PixelSpace width, PixelSpace height, std::vector<std::string>* log = nullptr, std::string name = "")
        : mWidth(width), mHeight(height), mLog(log), mName(std::move(name))
    {
    }
    ~Box() override
    {
        if (mLog != nullptr) {
            mLog->push_back("deleted " + mName);
        }
    }
    PixelSpace GetPixelWidth() const override { return mWidth; }
    PixelSpace GetPixelHeight() const override { return mHeight; }
    void OnUpdate(float) override { ++updates; }
    void OnRender() override
    {
        lastMatrix = Renderer::GetObjectMatrix();
        if (mLog != nullptr) {
            mLog->push_back("drew " + mName);
        }
    }

    int updates = 0;
    Math::Matrix4 lastMatrix;

private:
    PixelSpace mWidth;
    PixelSpace mHeight;
    std::vector<std::string>* mLog;
    std::string mName;
};

class GraphicTest : public testing::Test {
protected:
    void SetUp() override
    {
        Renderer::SetObjectMatrix(Math::Matrix4::Identity());
        SetActiveCamera(nullptr);
    }
    void TearDown() override { SetActiveCamera(nullptr); }
};

} // namespace

TEST_F(GraphicTest, OriginsComeFromAnchorsAtTheCurrentSize)
{
    struct Case {
        AnchorLocation anchor;
        Vector2 offset;
        Vector2 expected;
    };
    const Case cases[] = {
        {AnchorLocation::Center, {0, 0}, {16, 8}},
        {AnchorLocation::BottomRight, {1, 2}, {33, 18}},
        {AnchorLocation::TopCenter, {0, 0}, {16, 0}},
        {static_cast<AnchorLocation>(9), {1, 2}, {1, 2}},
    };
    for (const Case& testCase : cases) {
        Box box(32, 16);
        box.SetOrigin(testCase.anchor, testCase.offset);
        EXPECT_EQ(box.GetOrigin(), testCase.expected) << static_cast<int>(testCase.anchor);
    }
}

TEST_F(GraphicTest, PointsOnTheEdgeAreOutside)
{
    Box box(10, 10);
    box.SetPosition(20.0f, 20.0f);
    box.SetOrigin(AnchorLocation::Center, {0, 0});
    box.SetScale(2.0f);
    // Spans 10..30 on both axes.
    EXPECT_FALSE(box.IsPointContained({10.0f, 20.0f}));
    EXPECT_TRUE(box.IsPointContained({10.01f, 20.0f}));
    EXPECT_TRUE(box.IsPointContained({29.99f, 29.99f}));
    EXPECT_FALSE(box.IsPointContained({30.0f, 20.0f}));
}

TEST_F(GraphicTest, TheCameraMovesGraphicsByTheirFactor)
{
    Camera camera;
    camera.SetPosition({30.0f, 0.0f});
    SetActiveCamera(&camera);
    Box follows(4, 4);
    follows.SetPosition(100.0f, 50.0f);
    follows.Render();
    EXPECT_FLOAT_EQ(follows.lastMatrix[12], 70.0f);
    EXPECT_FLOAT_EQ(follows.lastMatrix[13], 50.0f);

    Box fixed(4, 4);
    fixed.SetPosition(100.0f, 50.0f);
    fixed.SetCameraFactor({0.0f, 0.0f});
    fixed.Render();
    EXPECT_FLOAT_EQ(fixed.lastMatrix[12], 100.0f);
    // The transform is popped again after drawing.
    EXPECT_EQ(Renderer::GetObjectMatrix(), Math::Matrix4::Identity());
}

TEST_F(GraphicTest, TheOriginIsTheRotationPivotAndLandsOnThePosition)
{
    Box box(10, 10);
    box.SetPosition(50.0f, 50.0f);
    box.SetOrigin(AnchorLocation::Center, {0, 0});
    box.SetScale(2.0f);
    box.SetRotation(90.0f);
    box.Render();
    const Math::Vector3 origin = Math::TransformPoint(box.lastMatrix, Math::Vector3{5.0f, 5.0f, 0.0f});
    EXPECT_NEAR(origin.x, 50.0f, 1e-4f);
    EXPECT_NEAR(origin.y, 50.0f, 1e-4f);
    // The right-hand edge's middle turns upward (y down on screen).
    const Math::Vector3 edge = Math::TransformPoint(box.lastMatrix, Math::Vector3{10.0f, 5.0f, 0.0f});
    EXPECT_NEAR(edge.x, 50.0f, 1e-4f);
    EXPECT_NEAR(edge.y, 40.0f, 1e-4f);
}

TEST_F(GraphicTest, InvisibleGraphicsAreNotDrawnAndInactiveOnesNotUpdated)
{
    std::vector<std::string> log;
    Box box(4, 4, &log, "box");
    box.SetVisible(false);
    box.Render();
    box.SetActive(false);
    box.Update(0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(box.updates, 0);
}

TEST_F(GraphicTest, NegativeScalesAreRefused)
{
    Box box(4, 4);
    box.SetScale(3.0f);
    VellmaraTest::ErrorRecorder errors;
    box.SetScale(-1.0f);
    box.SetScale(1.0f, -1.0f);
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_EQ(box.GetScale(), (Vector2{3.0f, 3.0f}));
}

TEST_F(GraphicTest, ListsDrawByDepthKeepingTheOrderOfEqualDepths)
{
    std::vector<std::string> log;
    GraphicList list;
    const float depths[] = {1.0f, 0.0f, 1.0f, 0.5f};
    const char* names[] = {"first 1", "0", "second 1", "0.5"};
    for (int index = 0; index < 4; ++index) {
        auto* box = new Box(1, 1, &log, names[index]);
        box->SetDepth(depths[index]);
        list.AddManagedGraphic(box);
    }
    list.Render();
    const std::vector<std::string> expected = {"drew 0", "drew 0.5", "drew first 1", "drew second 1"};
    EXPECT_EQ(log, expected);
}

TEST_F(GraphicTest, ListSizeIsTheUnionOfItsChildren)
{
    GraphicList list;
    Box first(30, 5);
    first.SetPosition(10.0f, 20.0f);
    first.SetScale(2.0f);
    list.AddGraphic(&first);
    EXPECT_EQ(list.GetPixelWidth(), 60);
    EXPECT_EQ(list.GetPixelHeight(), 10);

    Box second(10, 10);
    second.SetPosition(-5.0f, 0.0f);
    list.AddGraphic(&second);
    EXPECT_EQ(list.GetPixelWidth(), 75);
    EXPECT_EQ(list.GetPixelHeight(), 30);

    // The origin is not scaled in the size: this child spans 6 to 22.
    GraphicList other;
    Box pivoted(8, 8);
    pivoted.SetPosition(10.0f, 10.0f);
    pivoted.SetOrigin(AnchorLocation::TopLeft, {4.0f, 4.0f});
    pivoted.SetScale(2.0f);
    other.AddGraphic(&pivoted);
    EXPECT_EQ(other.GetPixelWidth(), 16);

    list.RemoveGraphic(&second);
    EXPECT_EQ(list.GetPixelWidth(), 75);
}

TEST_F(GraphicTest, ListsDeleteOnlyTheirManagedChildren)
{
    std::vector<std::string> log;
    Box unmanaged(1, 1, &log, "unmanaged");
    {
        GraphicList list;
        list.AddGraphic(&unmanaged);
        auto* removed = new Box(1, 1, &log, "removed");
        list.AddManagedGraphic(removed);
        list.AddManagedGraphic(new Box(1, 1, &log, "cleared"));
        list.RemoveGraphic(removed);
        EXPECT_EQ(log.back(), "deleted removed");
        log.clear();
        list.Render();
        ASSERT_EQ(log.size(), 2u);
        list.ClearGraphics();
        EXPECT_EQ(log.back(), "deleted cleared");
        list.AddManagedGraphic(new Box(1, 1, &log, "owned"));
    }
    EXPECT_EQ(log.back(), "deleted owned");
    EXPECT_EQ(std::count(log.begin(), log.end(), "deleted unmanaged"), 0);
}

TEST_F(GraphicTest, ListsPassUpdatesAndColoursToEveryChild)
{
    GraphicList list;
    Box child(1, 1);
    list.AddGraphic(&child);
    list.Update(0.5f);
    EXPECT_EQ(child.updates, 1);
    list.SetColor(Color(ColorPalette::Red));
    EXPECT_EQ(child.GetColor().GetColorARGB(), Color(ColorPalette::Red).GetColorARGB());
    EXPECT_EQ(list.GetColor().GetColorARGB(), Color(ColorPalette::Red).GetColorARGB());
}

TEST_F(GraphicTest, ChildrenNotRelativeToTheirParentAreReportedAndStillDrawn)
{
    std::vector<std::string> log;
    GraphicList list;
    Box child(1, 1, &log, "child");
    child.SetRelativeToParent(false);
    list.AddGraphic(&child);
    VellmaraTest::ErrorRecorder errors;
    list.Render();
    EXPECT_TRUE(errors.Contains("gwInternalError: Not yet implemented or supported, maybe in the future."));
    EXPECT_EQ(log.back(), "drew child");
}
