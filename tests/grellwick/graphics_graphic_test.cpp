// Graphics and graphic lists without a graphics context: placement, flags,
// the transform they push, depth order, ownership and the list's size.
#include "grellwick/graphics/gw_camera.h"
#include "grellwick/graphics/gw_graphic.h"
#include "grellwick/graphics/gw_graphic_list.h"
#include "grellwick/graphics/gw_renderer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Grellwick;
using namespace Grellwick::Graphics;
using Math::Vector2;
using Math::Vector3;
using VellmaraTest::ErrorRecorder;
namespace Renderer = gwImplementation::Renderer;

namespace {

// A drawable of a fixed size that records what the frame asked of it.
class ProbeGraphic : public Graphic {
public:
    // The journal, name and deleted flag are optional, so plain probes record nothing; the flag
    // lets a test see whether a list deleted a child it was handed.
    ProbeGraphic(PixelSpace width, PixelSpace height, std::vector<std::string>* journal = nullptr, std::string name = "",
                 bool* deleted = nullptr)
        : mWidth(width), mHeight(height), mJournal(journal), mName(std::move(name)), mDeleted(deleted)
    {
    }
    // Setting the caller's flag is the only way a test can observe the deletion once a list owns
    // the probe.
    ~ProbeGraphic() override
    {
        if (mDeleted != nullptr) {
            *mDeleted = true;
        }
    }

    PixelSpace GetPixelWidth() const override { return mWidth; }
    PixelSpace GetPixelHeight() const override { return mHeight; }
    void OnUpdate(float deltaTime) override { Note("update"); }
    // Records the render, then copies the object matrix that Render set up before calling this, so
    // the test can read it after Render has popped it.
    void OnRender() override
    {
        Note("render");
        renderedMatrix = Renderer::GetObjectMatrix();
    }

    Math::Matrix4 renderedMatrix;

private:
    void Note(const std::string& what)
    {
        if (mJournal != nullptr) {
            // Entries read "<name> <what>", such as "zero render"; several probes sharing one
            // journal show the order across them.
            mJournal->push_back(mName + " " + what);
        }
    }

    PixelSpace mWidth;
    PixelSpace mHeight;
    std::vector<std::string>* mJournal;
    std::string mName;
    bool* mDeleted;
};

// Records the transform calls instead of making them.
class TransformProbe : public ProbeGraphic {
public:
    using ProbeGraphic::ProbeGraphic;
    // Both overrides only log the call, so the shared object matrix is left untouched.
    void ApplyTransform() override { transforms.push_back("apply"); }
    void PopTransform() override { transforms.push_back("pop"); }
    std::vector<std::string> transforms;
};

// Returns a raw new graphic; the tests hand it to AddManagedGraphic, after which the list deletes
// it.
ProbeGraphic* MakeChild(float x, float y, PixelSpace width, PixelSpace height, float scale = 1.0f)
{
    auto* child = new ProbeGraphic(width, height);
    child->SetPosition(x, y);
    child->SetScale(scale);
    return child;
}

// Maps the local pixel (x, y) at z 0 through the matrix to see where it lands.
Vector3 Apply(const Math::Matrix4& matrix, float x, float y) { return Math::TransformPoint(matrix, Vector3{x, y, 0.0f}); }

class GraphicTest : public testing::Test {
protected:
    // The object matrix is renderer state shared between tests, so each test starts from identity.
    void SetUp() override { Renderer::SetObjectMatrix(Math::Matrix4::Identity()); }
    // Some tests activate a camera that lives on their stack; clearing it stops the next test from
    // using a destroyed camera.
    void TearDown() override { SetActiveCamera(nullptr); }
};

} // namespace

// Each case uses a 32 by 16 graphic, so Center gives (16, 8) and BottomRight gives (32, 16) plus
// the offset (1, 2), which makes (33, 18); the cast value 9 is none of the listed anchors, adds
// nothing and leaves the offset (1, 2) as the whole origin.
TEST_F(GraphicTest, OriginComesFromTheAnchorOfTheCurrentSizePlusTheOffset)
{
    struct Case {
        AnchorLocation anchor;
        Vector2 offset;
        Vector2 origin;
    };
    const Case cases[] = {
        {AnchorLocation::Center, {0, 0}, {16, 8}},       {AnchorLocation::TopLeft, {0, 0}, {0, 0}},
        {AnchorLocation::TopCenter, {0, 0}, {16, 0}},    {AnchorLocation::TopRight, {0, 0}, {32, 0}},
        {AnchorLocation::CenterLeft, {0, 0}, {0, 8}},    {AnchorLocation::CenterRight, {0, 0}, {32, 8}},
        {AnchorLocation::BottomLeft, {0, 0}, {0, 16}},   {AnchorLocation::BottomCenter, {0, 0}, {16, 16}},
        {AnchorLocation::BottomRight, {1, 2}, {33, 18}}, {static_cast<AnchorLocation>(9), {1, 2}, {1, 2}},
    };
    for (const Case& test : cases) {
        ProbeGraphic graphic(32, 16);
        graphic.SetOrigin(test.anchor, test.offset);
        EXPECT_EQ(graphic.GetOrigin(), test.origin) << "anchor " << static_cast<int>(test.anchor);
    }
}

TEST_F(GraphicTest, PointContainmentIsStrictAndIgnoresRotation)
{
    ProbeGraphic graphic(10, 20);
    graphic.SetPosition(100, 50);
    graphic.SetOrigin(AnchorLocation::Center, {});
    graphic.SetScale(2.0f);
    graphic.SetRotation(45.0f);
    // Spans x 90..110 and y 30..70.
    EXPECT_FALSE(graphic.IsPointContained({90.0f, 50.0f}));
    // The 45 degree rotation is ignored, and the edge at x 90 is excluded while 90.01 is inside.
    EXPECT_TRUE(graphic.IsPointContained({90.01f, 50.0f}));
    // x is inside, but y 70 lies on the bottom edge and so is outside.
    EXPECT_FALSE(graphic.IsPointContained({109.0f, 70.0f}));
    EXPECT_TRUE(graphic.IsPointContained({109.99f, 69.99f}));
    EXPECT_FALSE(graphic.IsPointContained({100.0f, 29.0f}));
}

TEST_F(GraphicTest, NegativeScalesAreReportedAndChangeNothing)
{
    ProbeGraphic graphic(4, 4);
    graphic.SetScale(2.0f, 3.0f);
    ErrorRecorder errors;
    // Both calls are refused: the uniform negative scale and the single negative axis each report
    // once, so the scale stays (2, 3).
    graphic.SetScale(-1.0f);
    graphic.SetScale(1.0f, -1.0f);
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("gwExternalError: Cannot set negative scales, perhaps use SetFlipped on the Sprite?"));
    EXPECT_EQ(graphic.GetScale(), (Vector2{2.0f, 3.0f}));
}

TEST_F(GraphicTest, HiddenGraphicsAreNotDrawnAndInactiveOnesNotUpdated)
{
    std::vector<std::string> journal;
    TransformProbe graphic(4, 4, &journal, "probe");
    // With the default flags, Render applies and pops the transform once and draws once, and
    // Update updates once.
    graphic.Render();
    graphic.Update(0.01f);
    EXPECT_EQ(graphic.transforms, (std::vector<std::string>{"apply", "pop"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"probe render", "probe update"}));

    graphic.SetVisible(false);
    graphic.SetActive(false);
    // Hidden and inactive, Render makes no transform calls at all and Update does nothing, so
    // neither count grows.
    graphic.Render();
    graphic.Update(0.01f);
    EXPECT_EQ(graphic.transforms.size(), 2u);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(GraphicTest, TransformScalesMovesByTheOriginRotatesAndPlaces)
{
    ProbeGraphic graphic(8, 8);
    graphic.SetPosition(100, 50);
    graphic.SetOrigin(AnchorLocation::Center, {});
    graphic.SetScale(2.0f);
    graphic.SetRotation(90.0f);
    graphic.SetDepth(0.25f);
    graphic.Render();

    // The origin (4, 4) lands on the position; the right edge's middle, 8
    // scaled pixels to the right of it, turns upward.
    const Vector3 origin = Apply(graphic.renderedMatrix, 4, 4);
    EXPECT_NEAR(origin.x, 100.0f, 1e-4f);
    EXPECT_NEAR(origin.y, 50.0f, 1e-4f);
    EXPECT_NEAR(origin.z, 0.25f, 1e-6f);
    // (8, 4) minus the origin is (4, 0), scaled by 2 is (8, 0), and turned 90 degrees on a screen
    // whose y points down is (0, -8); placed at (100, 50) that gives (100, 42).
    const Vector3 edge = Apply(graphic.renderedMatrix, 8, 4);
    EXPECT_NEAR(edge.x, 100.0f, 1e-4f);
    EXPECT_NEAR(edge.y, 42.0f, 1e-4f);
    // Render popped its transform, so the shared matrix is identity again.
    EXPECT_EQ(Renderer::GetObjectMatrix(), Math::Matrix4::Identity());
}

TEST_F(GraphicTest, TheCameraMovesGraphicsByTheirCameraFactor)
{
    Camera camera;
    camera.SetPosition({30, 0});
    SetActiveCamera(&camera);

    ProbeGraphic follows(4, 4);
    follows.SetPosition(100, 50);
    follows.Render();
    // A graphic follows the camera fully unless told otherwise: 100 - 30 = 70, and y stays 50
    // because the camera's y is 0.
    EXPECT_NEAR(Apply(follows.renderedMatrix, 0, 0).x, 70.0f, 1e-4f);
    EXPECT_NEAR(Apply(follows.renderedMatrix, 0, 0).y, 50.0f, 1e-4f);

    ProbeGraphic fixed(4, 4);
    fixed.SetPosition(100, 50);
    // A factor of (0, 0) ignores the camera, so x stays 100.
    fixed.SetCameraFactor({0, 0});
    fixed.Render();
    EXPECT_NEAR(Apply(fixed.renderedMatrix, 0, 0).x, 100.0f, 1e-4f);

    GraphicList list;
    // A new list starts with a factor of (0, 0), unlike a plain graphic.
    EXPECT_EQ(list.GetCameraFactor(), (Vector2{0, 0}));
}

TEST_F(GraphicTest, ListsDrawByDepthKeepingTheOrderOfEqualDepths)
{
    std::vector<std::string> journal;
    GraphicList list;
    // Sorted ascending by depth, the expected order is zero (0), half (0.5), then the two at depth
    // 1 in the order they were added.
    const float depths[] = {1.0f, 0.0f, 1.0f, 0.5f};
    const char* names[] = {"first one", "zero", "second one", "half"};
    for (int index = 0; index < 4; ++index) {
        auto* child = new ProbeGraphic(1, 1, &journal, names[index]);
        child->SetDepth(depths[index]);
        list.AddManagedGraphic(child);
    }
    // A later depth change does not reorder.
    list.GetGraphics().front()->SetDepth(5.0f);
    list.Render();
    list.Update(0.5f);
    // Update walks the children in the same order as Render.
    EXPECT_EQ(journal, (std::vector<std::string>{"zero render", "half render", "first one render", "second one render",
                                                 "zero update", "half update", "first one update", "second one update"}));
}

TEST_F(GraphicTest, ListSizeCoversEveryChildWithTheOriginUnscaled)
{
    GraphicList list;
    EXPECT_EQ(list.GetPixelWidth(), 0);
    // The size is the box from the smallest to the largest child edge: this child spans x 10..70
    // and y 20..30, so 60 by 10.
    list.AddManagedGraphic(MakeChild(10, 20, 30, 5, 2.0f));
    EXPECT_EQ(list.GetPixelWidth(), 60);
    EXPECT_EQ(list.GetPixelHeight(), 10);
    ProbeGraphic* second = MakeChild(-5, 0, 10, 10);
    // Hidden children still count: adding x -5..5 and y 0..10 widens the box to x -5..70 (75) and
    // y 0..30 (30).
    second->SetVisible(false);
    list.AddManagedGraphic(second);
    EXPECT_EQ(list.GetPixelWidth(), 75);
    EXPECT_EQ(list.GetPixelHeight(), 30);

    // Spans 6..22 in the size although it draws from 2 to 18.
    GraphicList single;
    ProbeGraphic* child = MakeChild(10, 10, 8, 8, 2.0f);
    // Drawing subtracts the scaled origin (10 - 8 = 2), while the size subtracts it unscaled (10 -
    // 4 = 6); both spans are 16 wide.
    child->SetOrigin(AnchorLocation::TopLeft, {4, 4});
    single.AddManagedGraphic(child);
    EXPECT_EQ(single.GetPixelWidth(), 16);

    // Halves round away from zero.
    GraphicList rounded;
    rounded.AddManagedGraphic(MakeChild(0, 0, 3, 3, 0.5f));
    // 3 * 0.5 = 1.5 becomes 2.
    EXPECT_EQ(rounded.GetPixelWidth(), 2);
}

TEST_F(GraphicTest, ListsDeleteOnlyTheChildrenTheyOwn)
{
    bool managedDeleted = false;
    bool borrowedDeleted = false;
    bool removedDeleted = false;
    ProbeGraphic borrowed(4, 4, nullptr, "", &borrowedDeleted);
    {
        GraphicList list;
        auto* removed = new ProbeGraphic(50, 50, nullptr, "", &removedDeleted);
        list.AddManagedGraphic(new ProbeGraphic(4, 4, nullptr, "", &managedDeleted));
        list.AddGraphic(&borrowed);
        list.AddManagedGraphic(removed);
        EXPECT_EQ(list.GetPixelWidth(), 50);

        // Removing a managed child deletes it, but the list's size is not shrunk, so it stays 50.
        list.RemoveGraphic(removed);
        EXPECT_TRUE(removedDeleted);
        EXPECT_EQ(list.GetGraphics().size(), 2u);
        EXPECT_EQ(list.GetPixelWidth(), 50);

        // A borrowed child is only unlinked, so it can be added again.
        list.RemoveGraphic(&borrowed);
        EXPECT_FALSE(borrowedDeleted);
        list.AddGraphic(&borrowed);
    }
    // Leaving the scope destroys the list, which deletes its remaining managed child and leaves
    // the borrowed one alive.
    EXPECT_TRUE(managedDeleted);
    EXPECT_FALSE(borrowedDeleted);
}

TEST_F(GraphicTest, ClearingDeletesOwnedChildrenOnceAndKeepsTheSize)
{
    GraphicList list;
    auto* twice = MakeChild(0, 0, 20, 20);
    list.AddManagedGraphic(twice);
    // The same pointer is added as managed twice; clearing still deletes it only once.
    list.AddManagedGraphic(twice);
    ProbeGraphic borrowed(4, 4);
    list.AddGraphic(&borrowed);
    list.ClearGraphics();
    EXPECT_TRUE(list.GetGraphics().empty());
    // Clearing empties the list, but the size stays at the widest child's 20.
    EXPECT_EQ(list.GetPixelWidth(), 20);
}

TEST_F(GraphicTest, ListColoursEveryChildAndReportsChildrenNotRelativeToIt)
{
    GraphicList list;
    auto* child = MakeChild(0, 0, 1, 1);
    list.AddManagedGraphic(child);
    // Colouring the list colours each child too; 0xFFFF0000 is opaque red in ARGB.
    list.SetColor(Color(ColorPalette::Red));
    EXPECT_EQ(child->GetColor().GetColorARGB(), 0xFFFF0000u);
    EXPECT_EQ(list.GetColor().GetColorARGB(), 0xFFFF0000u);

    std::vector<std::string> journal;
    auto* detached = new ProbeGraphic(1, 1, &journal, "detached");
    // The list reports that children not relative to it are unsupported, yet still renders them;
    // only the detached child has a journal, so it is the only entry.
    detached->SetRelativeToParent(false);
    list.AddManagedGraphic(detached);
    ErrorRecorder errors;
    list.Render();
    EXPECT_TRUE(errors.Contains("gwInternalError: Not yet implemented or supported, maybe in the future."));
    EXPECT_EQ(journal, (std::vector<std::string>{"detached render"}));
}
