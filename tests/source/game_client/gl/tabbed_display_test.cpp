// The tabbed display: where its rows land, switching tabs by mouse and by
// keys, the selected tab alone taking input, adding a row before any tab,
// and a panel drawn and read back where the layout puts its parts.
#include "widget_fixture.h"

#include "source/game_client/user_interface/checkbox_graphic.h"
#include "source/game_client/user_interface/label_graphic.h"
#include "source/game_client/user_interface/slider_bar_graphic.h"
#include "source/game_client/user_interface/tabbed_display_graphic.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::Math::Vector2;
using namespace Vellmara::GameClient::UserInterface;

class TabbedDisplayTest : public VellmaraTest::WidgetTest {
protected:
    // The window, the sheet, then the display drawn from it.
    void Create()
    {
        Open();
        display = std::make_unique<TabbedDisplayGraphic>();
    }

    // Tab "Graphics" with three checkbox rows, tab "Audio" with one slider
    // row; then the display is placed at scale 0.2 with its top-left at
    // (0, 20), so a tab button is 40 x 12 on the screen and the first row's
    // controls start at (128, 32).
    void Build()
    {
        Create();
        display->AddTab("Graphics");
        for (int row = 0; row < 3; ++row) {
            auto* checkbox = new CheckboxGraphic();
            checkbox->SetChecked(false);
            checkboxes.push_back(checkbox);
            display->AddControl(new LabelGraphic("Row " + std::to_string(row)), checkbox);
        }
        display->AddTab("Audio");
        slider = new SliderBarGraphic();
        display->AddControl(new LabelGraphic("Music Volume"), slider);
        display->SetOrigin(AnchorLocation::TopLeft, {});
        display->SetScale(0.2f);
        display->SetPosition(0, 20);
    }

    void Update() { display->Update(kFrameTime); }

    std::unique_ptr<TabbedDisplayGraphic> display;
    std::vector<CheckboxGraphic*> checkboxes;
    SliderBarGraphic* slider = nullptr;
};

TEST_F(TabbedDisplayTest, RowsLandWhereTheLayoutPutsThem)
{
    Build();
    ASSERT_EQ(display->GetTabCount(), 2u);
    EXPECT_EQ(display->GetPixelWidth(), 1240);
    EXPECT_EQ(display->GetPixelHeight(), 760);
    // Each row's label ends at x = 600 and its control starts at x = 640;
    // the third row is centred at 250, the first row of a new tab at 90.
    const struct {
        size_t tab;
        size_t row;
        float y;
    } cases[] = {{0, 0, 90}, {0, 1, 170}, {0, 2, 250}, {1, 0, 90}};
    for (const auto& test : cases) {
        const std::vector<BaseControlGraphic*>& controls = display->GetTabControls(test.tab);
        const BaseControlGraphic& label = *controls.at(test.row * 2);
        const BaseControlGraphic& control = *controls.at(test.row * 2 + 1);
        EXPECT_EQ(label.GetPosition(), (Vector2{600, test.y})) << test.tab << test.row;
        EXPECT_EQ(control.GetPosition(), (Vector2{640, test.y})) << test.tab << test.row;
        EXPECT_EQ(label.GetOrigin(), (Vector2{static_cast<float>(label.GetPixelWidth()), label.GetPixelHeight() / 2.0f}));
        EXPECT_EQ(control.GetOrigin(), (Vector2{0, control.GetPixelHeight() / 2.0f}));
    }
    EXPECT_TRUE(display->GetTabButton(0).selected);
    EXPECT_FALSE(display->GetTabButton(1).selected);
}

TEST_F(TabbedDisplayTest, ClickingATabSelectsItAndOnlyItsRowsTakeInput)
{
    Build();
    RunFrames([&] { Update(); },
              {
                  // The second tab's button spans x 40..80, y 9..21.
                  {[] { MoveMouse(60, 15); }},
                  {[] { LeftButton(true); },
                   [&] {
                       EXPECT_EQ(display->GetSelectedTab(), 1u);
                       EXPECT_FALSE(display->GetTabButton(0).selected);
                       EXPECT_TRUE(display->GetTabButton(1).selected);
                   }},
                  // The buttons show the selection from the next frame on.
                  {[] { LeftButton(false); },
                   [&] {
                       EXPECT_EQ(display->GetTabButton(1).GetBackgroundColor().GetColorARGB(), 0xFF2E9FFFu);
                       EXPECT_EQ(display->GetTabButton(0).GetBackgroundColor().GetColorARGB(), 0x80323232u);
                   }},
                  // The first rows of both tabs lie here: the slider takes
                  // the press, the hidden tab's checkbox does not.
                  {[] { MoveMouse(134, 38); }},
                  {[] { LeftButton(true); },
                   [&] {
                       EXPECT_FALSE(checkboxes[0]->checked);
                       // (134 / 0.2 - 640) / 256 along the slider.
                       EXPECT_NEAR(slider->GetValue(), 30.0f / 256.0f, 0.001f);
                   }},
                  {[] { LeftButton(false); }},
              });
}

TEST_F(TabbedDisplayTest, PageKeysStepThroughTheTabsWithoutWrapping)
{
    Build();
    display->AddTab("Input");
    const std::vector<std::pair<SDL_Keycode, size_t>> presses = {
        {SDLK_PAGEDOWN, 1}, {SDLK_PAGEDOWN, 2}, {SDLK_PAGEDOWN, 2}, {SDLK_PAGEUP, 1}, {SDLK_PAGEUP, 0}, {SDLK_PAGEUP, 0}};
    std::vector<Frame> frames = {{[] { MoveMouse(250, 250); }}};
    for (const auto& [key, selected] : presses) {
        frames.push_back({[key] { Key(key, true); }, [&, selected] { EXPECT_EQ(display->GetSelectedTab(), selected); }});
        frames.push_back({[key] { Key(key, false); }});
    }
    RunFrames([&] { Update(); }, frames);
}

TEST_F(TabbedDisplayTest, FocusMovesAmongTheSelectedTabsControlsOnly)
{
    Build();
    RunFrames([&] { Update(); },
              {
                  {[] {
                       MoveMouse(250, 250);
                       Key(SDLK_DOWN, true);
                   },
                   [&] { EXPECT_TRUE(checkboxes[0]->IsFocused()); }},
                  {[] { Key(SDLK_DOWN, false); }},
                  {[] { Key(SDLK_SPACE, true); }, [&] { EXPECT_TRUE(checkboxes[0]->checked); }},
                  {[] { Key(SDLK_SPACE, false); }},
                  // Switching tabs takes the focus away from the old tab.
                  {[] { Key(SDLK_PAGEDOWN, true); }, [&] { EXPECT_FALSE(checkboxes[0]->IsFocused()); }},
                  {[] { Key(SDLK_PAGEDOWN, false); }},
                  {[] { Key(SDLK_UP, true); }, [&] { EXPECT_TRUE(slider->IsFocused()); }},
                  {[] { Key(SDLK_UP, false); }},
              });
}

TEST_F(TabbedDisplayTest, DisabledHiddenOrTablessDisplaysTakeNoInput)
{
    Open();
    TabbedDisplayGraphic disabled;
    TabbedDisplayGraphic hidden;
    for (TabbedDisplayGraphic* shown : {&disabled, &hidden}) {
        shown->AddTab("Graphics");
        shown->AddTab("Audio");
        shown->SetOrigin(AnchorLocation::TopLeft, {});
        shown->SetScale(0.2f);
        shown->SetPosition(0, 20);
    }
    disabled.enabled = false;
    hidden.SetVisible(false);
    TabbedDisplayGraphic empty;
    empty.SetScale(0.2f);
    RunFrames(
        [&] {
            for (TabbedDisplayGraphic* each : {&disabled, &hidden, &empty}) {
                each->Update(kFrameTime);
            }
        },
        {{[] { MoveMouse(60, 15); }}, {[] { LeftButton(true); }}, {[] { Key(SDLK_PAGEDOWN, true); }},
         {[] {
              LeftButton(false);
              Key(SDLK_PAGEDOWN, false);
          }}});
    EXPECT_EQ(disabled.GetSelectedTab(), 0u);
    EXPECT_EQ(hidden.GetSelectedTab(), 0u);
    EXPECT_EQ(empty.GetTabCount(), 0u);
}

TEST_F(TabbedDisplayTest, ARowBeforeAnyTabIsReportedAndDroppedNotFatal)
{
    Create();
    VellmaraTest::LogCapture log("tabs.log", "Gameplay", 1);
    display->AddControl(new LabelGraphic("Lost"), new CheckboxGraphic());
    EXPECT_TRUE(log.Contains("Error: Can't add a control before adding at least a single tab..."));
    // No error report: that would end the client.
    EXPECT_TRUE(mErrors.Empty());
    EXPECT_EQ(display->GetTabCount(), 0u);

    // The display goes on working: the next row is the first of its tab.
    display->AddTab("Graphics");
    display->AddControl(new LabelGraphic("Kept"), new CheckboxGraphic());
    EXPECT_EQ(display->GetTabControls(0).at(1)->GetPosition(), (Vector2{640, 90}));
}

TEST_F(TabbedDisplayTest, PanelIsDrawnWhereTheLayoutPutsItsParts)
{
    Build();
    checkboxes[0]->SetChecked(true);
    Update();

    BeginFrame();
    display->Render();
    const VellmaraTest::Pixel checkedBox = ReadPixel(134, 38);
    const VellmaraTest::Pixel uncheckedBox = ReadPixel(134, 54);
    const VellmaraTest::Pixel panel = ReadPixel(60, 120);
    // Left of each button's text.
    const VellmaraTest::Pixel selectedTab = ReadPixel(6, 15);
    const VellmaraTest::Pixel otherTab = ReadPixel(46, 15);
    const VellmaraTest::Pixel outside = ReadPixel(200, 200);
    EndFrame();

    auto near = [](const VellmaraTest::Pixel& pixel, const VellmaraTest::Pixel& expected) {
        for (size_t channel = 0; channel < 4; ++channel) {
            if (std::abs(pixel[channel] - expected[channel]) > 3) {
                return false;
            }
        }
        return true;
    };
    // Entry 5 (0x80323232) is a half-transparent dark grey; the unselected
    // tab is drawn in it too, and the unchecked box's fill lies over it.
    EXPECT_NEAR(panel[3], 128, 3) << panel[0] << "," << panel[1] << "," << panel[2];
    EXPECT_EQ(panel[0], panel[1]);
    EXPECT_EQ(panel[1], panel[2]);
    EXPECT_LT(panel[0], 0x32);
    EXPECT_TRUE(near(otherTab, panel)) << otherTab[0] << "," << otherTab[3];
    EXPECT_TRUE(near(checkedBox, {248, 248, 248, 255})) << checkedBox[0] << "," << checkedBox[3];
    EXPECT_TRUE(near(selectedTab, {0x2E, 0x9F, 0xFF, 255})) << selectedTab[0] << "," << selectedTab[1];
    EXPECT_GT(uncheckedBox[3], panel[3]);
    EXPECT_EQ(outside, (VellmaraTest::Pixel{0, 0, 0, 0}));
}

} // namespace
