// The text area's stacking and the message box's lines and ways out.
#include "widget_fixture.h"

#include "source/game_client/user_interface/message_box_graphic.h"
#include "source/game_client/user_interface/text_area_graphic.h"
#include "tests/grellwick/virtual_controllers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::Graphics::Text;
using Grellwick::Math::Vector2;
using Grellwick::System::InputDeviceManager;
using namespace Vellmara::GameClient::UserInterface;

// Each test calls Open() before it builds any graphic; the okay test first makes its controller
// known, as the game does before a window opens.
class MessageBoxTest : public VellmaraTest::WidgetTest {};

// Copies each line's string in order, so a whole message can be compared as one vector; an area
// with no lines gives an empty vector.
std::vector<std::string> LineTexts(const TextAreaGraphic& area)
{
    std::vector<std::string> texts;
    for (const auto& line : area.GetLines()) {
        texts.push_back(line->GetText());
    }
    return texts;
}

TEST_F(MessageBoxTest, TextAreaStacksLinesTenPixelsApart)
{
    Open();
    TextAreaGraphic area;
    // An area with no lines measures 0 by 0 pixels.
    EXPECT_EQ(area.GetPixelWidth(), 0);
    EXPECT_EQ(area.GetPixelHeight(), 0);

    const Text shortLine("Short", 30, Text::BuiltInFontName);
    const Text longLine("A much longer line", 20, Text::BuiltInFontName);
    area.AddLine(shortLine);
    area.AddLine(longLine);
    ASSERT_EQ(area.GetLines().size(), 2u);
    const Text& first = *area.GetLines()[0];
    const Text& second = *area.GetLines()[1];
    // Copies of string, size and font.
    EXPECT_EQ(second.GetText(), "A much longer line");
    EXPECT_FLOAT_EQ(second.GetCharacterSize(), 20.0f);
    EXPECT_EQ(second.GetFontName(), longLine.GetFontName());

    // The first line sits at the area's origin; each later line starts 10 pixels below the line
    // above it.
    EXPECT_EQ(first.GetPosition(), (Vector2{0, 0}));
    EXPECT_EQ(first.GetOrigin(), (Vector2{0, 0}));
    EXPECT_EQ(second.GetPosition(), (Vector2{0, first.GetPixelHeight() + 10.0f}));
    // The height counts a 10-pixel gap after every line, the last one included: for lines of
    // heights h1 and h2 it is h1 + 10 + h2 + 10. The width is that of the widest line.
    EXPECT_EQ(area.GetPixelHeight(), first.GetPixelHeight() + 10 + second.GetPixelHeight() + 10);
    EXPECT_EQ(area.GetPixelWidth(), std::max(first.GetPixelWidth(), second.GetPixelWidth()));

    // Clear drops all lines and takes the height back to 0.
    area.Clear();
    EXPECT_TRUE(area.GetLines().empty());
    EXPECT_EQ(area.GetPixelHeight(), 0);
}

TEST_F(MessageBoxTest, MessageLinesSplitAtLineBreaksAndAreReplacedWhole)
{
    Open();
    MessageBoxGraphic box("Connection lost.");
    // For this message the box measures 1232 by 352 unscaled pixels.
    EXPECT_EQ(box.GetPixelWidth(), 1232);
    EXPECT_EQ(box.GetPixelHeight(), 352);
    // A trailing line break adds no empty line and an empty message gives none, but two breaks in
    // a row leave an empty line between them. Each SetMessage replaces the lines before it, so
    // every case expects only its own lines.
    const struct {
        std::string message;
        std::vector<std::string> lines;
    } cases[] = {
        {"One line", {"One line"}},
        {"First\nSecond\n", {"First", "Second"}},
        {"", {}},
        {"Above\n\nBelow", {"Above", "", "Below"}},
    };
    for (const auto& test : cases) {
        box.SetMessage(test.message);
        EXPECT_EQ(LineTexts(box.GetTextArea()), test.lines) << test.message;
        for (const auto& line : box.GetTextArea().GetLines()) {
            // Every line, empty ones included, is set at size 30.
            EXPECT_FLOAT_EQ(line->GetCharacterSize(), 30.0f);
        }
    }
}

TEST_F(MessageBoxTest, OkayIsChosenByClickKeysOrPadOnlyWhileVisible)
{
    // Controllers are found before the window opens, as in the game.
    VellmaraTest::VirtualControllers controllers;
    SDL_Joystick* pad = controllers.AttachPad();
    // The virtual pad must be one device before the window opens, or the pad steps below would
    // press nothing.
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    Open();

    // At scale 0.2 from the top-left corner the "Okay" button spans x 88..158
    // and y 52..64 on the screen.
    MessageBoxGraphic shown("Shown");
    MessageBoxGraphic hidden("Hidden");
    hidden.SetVisible(false);
    int okays = 0;
    int hiddenOkays = 0;
    // Both boxes share scale and origin, so they lie on the same screen pixels and differ only in
    // visibility.
    for (MessageBoxGraphic* box : {&shown, &hidden}) {
        box->SetScale(0.2f);
        box->SetOrigin(AnchorLocation::TopLeft, {});
    }
    shown.SetOkayCallback([&] { ++okays; });
    hidden.SetOkayCallback([&] { ++hiddenOkays; });

    // The check captures the expected count by value but reads the counter by reference, so it
    // sees the count as it is when its step runs.
    auto okaysAre = [&](int count) { return [&, count] { EXPECT_EQ(okays, count); }; };
    // Each frame updates the devices and both boxes; each entry pairs an input with a check after
    // it. A press at (10, 10) misses the button, and moving to (120, 58) inside it changes its
    // background colour. The next press counts one, its release no more, and Return, Escape, pad B
    // and pad A each count one on press only.
    RunFrames(
        [&] {
            InputDeviceManager::UpdateDevices();
            shown.Update(kFrameTime);
            hidden.Update(kFrameTime);
        },
        {
            {[] { MoveMouse(10, 10); }, okaysAre(0)},
            // Pressed beside the button: nothing.
            {[] { LeftButton(true); }, okaysAre(0)},
            {[] {
                 LeftButton(false);
                 MoveMouse(120, 58);
             },
             [&] { EXPECT_EQ(shown.GetOkayButton().GetBackgroundColor().GetColorARGB(), 0xFF0076FFu); }},
            {[] { LeftButton(true); }, okaysAre(1)},
            {[] { LeftButton(false); }, okaysAre(1)},
            {[] { Key(SDLK_RETURN, true); }, okaysAre(2)},
            {[] { Key(SDLK_RETURN, false); }},
            {[] { Key(SDLK_ESCAPE, true); }, okaysAre(3)},
            {[] { Key(SDLK_ESCAPE, false); }},
            {[&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED); }, okaysAre(4)},
            {[&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, SDL_RELEASED); }},
            {[&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED); }, okaysAre(5)},
            {[&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED); }},
        });
    // The hidden box sat under every one of those inputs and never fired.
    EXPECT_EQ(hiddenOkays, 0);
    // The button sits at the box's bottom centre, 30 pixels up.
    EXPECT_EQ(shown.GetOkayButton().GetPosition(), (Vector2{616, 322}));
}

} // namespace
