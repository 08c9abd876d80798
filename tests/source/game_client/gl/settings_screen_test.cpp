// The settings screen in an entity manager, driven by synthetic SDL events and
// a virtual joystick through the window's main loop: what its tabs show when
// it opens, a volume heard at once, bindings captured through the dialog,
// closing by Escape or by its button writing the settings back, and every
// kind of setting it offers reaching the file the client saves at exit.
#include "widget_fixture.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/game/gw_entity_manager.h"
#include "grellwick/system/gw_input_action.h"
#include "grellwick/system/gw_input_device_manager.h"
#include "source/core/game_settings.h"
#include "source/core/user_data_directory.h"
#include "source/game_client/client_start_up.h"
#include "source/game_client/entities_2d/settings_screen_entity.h"
#include "source/game_client/user_interface/checkbox_graphic.h"
#include "source/game_client/user_interface/interface_placement.h"
#include "source/game_client/user_interface/slider_bar_graphic.h"
#include "tests/grellwick/virtual_controllers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using Grellwick::Audio::theAudioManager;
using Grellwick::Game::InputAction;
using Grellwick::Graphics::Graphic;
using Grellwick::Math::Vector2;
using Grellwick::System::InputDeviceManager;
using Vellmara::GetSettings;
using Vellmara::GameClient::SettingsScreenEntity;
using namespace Vellmara::GameClient::UserInterface;

constexpr size_t kGraphicsTab = 0;
constexpr size_t kAudioTab = 1;
constexpr size_t kInputTab = 2;

// A scene's entities.
class Entities : public Grellwick::Game::EntityManager {};

class SettingsScreenTest : public VellmaraTest::WidgetTest {
protected:
    void SetUp() override
    {
        VellmaraTest::WidgetTest::SetUp();
        GetSettings() = Vellmara::GameSettings();
        GetSettings().SetDefaults();
        mMusicVolume = theAudioManager.GetMusicVolume();
        mSoundVolume = theAudioManager.GetSoundVolume();
    }

    void TearDown() override
    {
        screen.reset();
        theAudioManager.SetMusicVolume(mMusicVolume);
        theAudioManager.SetSoundVolume(mSoundVolume);
        GetSettings() = Vellmara::GameSettings();
        VellmaraTest::WidgetTest::TearDown();
    }

    // A joystick of 4 axes and 8 buttons, the window, then the screen, closed.
    void Create()
    {
        mJoystick = AttachRestingJoystick(mControllers, 4, 8);
        Open();
        screen = std::make_unique<SettingsScreenEntity>();
    }

    // One frame as a scene runs it: a fixed step, then the frame's update.
    void Update()
    {
        InputDeviceManager::UpdateDevices();
        InputAction::UpdateAllForSimulate(0.01f);
        entities.OnSimulate();
        InputAction::UpdateAllForUpdate(kFrameTime);
        entities.Update(kFrameTime);
    }

    // Where a part of a widget lies on the screen: its centre in the
    // widget's space, taken through the widget's placement.
    static Vector2 CentreOnScreen(const Graphic& widget, const Graphic& part)
    {
        const Vector2 corner = AnchorTo(widget, Grellwick::Graphics::AnchorLocation::TopLeft, {});
        const Vector2 centre = AnchorTo(part, Grellwick::Graphics::AnchorLocation::Center, {});
        return {corner.x + centre.x * widget.GetScale().x, corner.y + centre.y * widget.GetScale().y};
    }

    // The point a fraction of the way along a part of a widget, from its
    // left edge, at its middle height.
    static Vector2 AlongOnScreen(const Graphic& widget, const Graphic& part, float fraction)
    {
        const Vector2 centre = CentreOnScreen(widget, part);
        const float width = static_cast<float>(part.GetPixelWidth()) * widget.GetScale().x;
        return {centre.x + (fraction - 0.5f) * width, centre.y};
    }

    // Row row's control (or its left part) on the tab.
    const BaseControlGraphic& Row(size_t tab, size_t row, bool left = false) const
    {
        return *screen->GetTabs().GetTabControls(tab).at(row * 2 + (left ? 0 : 1));
    }

    // Presses and releases the left button over a part of a widget.
    static std::vector<Frame> Click(const std::function<Vector2()>& where, const std::function<void()>& check = [] {})
    {
        return {{[where] {
                     const Vector2 point = where();
                     MoveMouse(static_cast<int>(point.x), static_cast<int>(point.y));
                 }},
                {[] { LeftButton(true); }, check},
                {[] { LeftButton(false); }}};
    }

    static std::vector<Frame> Tap(SDL_Keycode key, const std::function<void()>& onRelease = [] {})
    {
        return {{[key] { Key(key, true); }}, {[key] { Key(key, false); }, onRelease}};
    }

    static void Append(std::vector<Frame>& frames, const std::vector<Frame>& more)
    {
        frames.insert(frames.end(), more.begin(), more.end());
    }

    VellmaraTest::VirtualControllers mControllers;
    SDL_Joystick* mJoystick = nullptr;
    Entities entities;
    std::unique_ptr<SettingsScreenEntity> screen;
    float mMusicVolume = 1.0f;
    float mSoundVolume = 1.0f;
};

TEST_F(SettingsScreenTest, OpensOnTheStoredSettingsInThreeTabs)
{
    Create();
    GetSettings().SetBoolean("vertical_sync", true);
    GetSettings().SetFloat("music_volume", 0.5f);
    GetSettings().SetString("control_steering", "axis0_1");
    GetSettings().SetString("control_shift_up", "j0_3");
    EXPECT_FALSE(screen->IsOpen());
    entities.AddEntity(*screen);
    ASSERT_TRUE(screen->IsOpen());

    const TabbedDisplayGraphic& tabs = screen->GetTabs();
    ASSERT_EQ(tabs.GetTabCount(), 3u);
    EXPECT_EQ(tabs.GetTabButton(0).GetText(), "Graphics");
    EXPECT_EQ(tabs.GetTabButton(kAudioTab).GetText(), "Audio");
    EXPECT_EQ(tabs.GetTabButton(kInputTab).GetText(), "Input");

    const std::pair<std::string, bool> graphics[] = {
        {"VSync", true}, {"Shadows", true}, {"Reflections", false}, {"Particles", true}};
    ASSERT_EQ(tabs.GetTabControls(0).size(), 8u);
    for (size_t row = 0; row < 4; ++row) {
        EXPECT_EQ(dynamic_cast<const LabelGraphic&>(Row(0, row, true)).GetText(), graphics[row].first);
        EXPECT_EQ(dynamic_cast<const CheckboxGraphic&>(Row(0, row)).checked, graphics[row].second) << row;
    }

    const std::pair<std::string, float> audio[] = {{"Music Volume", 0.5f}, {"Sound Volume", 0.75f}};
    ASSERT_EQ(tabs.GetTabControls(kAudioTab).size(), 4u);
    for (size_t row = 0; row < 2; ++row) {
        EXPECT_EQ(dynamic_cast<const LabelGraphic&>(Row(kAudioTab, row, true)).GetText(), audio[row].first);
        EXPECT_FLOAT_EQ(dynamic_cast<const SliderBarGraphic&>(Row(kAudioTab, row)).GetValue(), audio[row].second);
    }

    // Each control's button and its binding's text for the player.
    const std::pair<std::string, std::string> input[] = {{"Steering", "axis0_1"}, {"Throttle", "Up"},
                                                         {"Brake", "Down"},       {"Shift Up", "j0_3"},
                                                         {"Shift Down", "Z"},     {"Handbrake", "X"}};
    ASSERT_EQ(tabs.GetTabControls(kInputTab).size(), 12u);
    for (size_t row = 0; row < 6; ++row) {
        EXPECT_EQ(dynamic_cast<const SpriteButtonGraphic&>(Row(kInputTab, row, true)).GetText(), input[row].first);
        EXPECT_EQ(dynamic_cast<const LabelGraphic&>(Row(kInputTab, row)).GetText(), input[row].second);
    }

    // Taken away while binding and opened again: the binding is gone with
    // the old rows, and the tabs show.
    screen->StartBinding("control_brake", nullptr, true);
    ASSERT_TRUE(screen->IsBinding());
    entities.RemoveEntity(screen.get());
    entities.AddEntity(*screen);
    EXPECT_FALSE(screen->IsBinding());
    EXPECT_TRUE(screen->GetTabs().IsVisible());
}

// The music slider is heard at once; closing by Escape writes it back, and
// only a release after a press seen while open closes.
TEST_F(SettingsScreenTest, AVolumeIsHeardAtOnceAndKeptOnClosingByEscape)
{
    Create();
    const auto music = [this]() -> const SliderBarGraphic& {
        return dynamic_cast<const SliderBarGraphic&>(Row(kAudioTab, 0));
    };
    std::vector<Frame> frames = {
        // Escape goes down before the screen opens: its release is not a close.
        {[] {
             MoveMouse(250, 250);
             Key(SDLK_ESCAPE, true);
         },
         [&] { entities.AddEntity(*screen); }},
        {[] { Key(SDLK_ESCAPE, false); }, [&] { EXPECT_TRUE(screen->IsOpen()); }},
    };
    Append(frames, Tap(SDLK_PAGEDOWN, [&] { EXPECT_EQ(screen->GetTabs().GetSelectedTab(), kAudioTab); }));
    // The middle of the slider's track.
    Append(frames, Click([&] { return CentreOnScreen(screen->GetTabs(), music()); },
                         [&] {
                             const float value = music().GetValue();
                             EXPECT_NEAR(value, 0.5f, 0.02f);
                             EXPECT_NEAR(theAudioManager.GetMusicVolume(), value * value, 0.0001f);
                             EXPECT_NEAR(theAudioManager.GetSoundVolume(), 0.75f * 0.75f, 0.0001f);
                             // The settings themselves wait for the closing.
                             EXPECT_FLOAT_EQ(GetSettings().GetFloat("music_volume", 0.0f), 0.7f);
                         }));
    Append(frames, Tap(SDLK_ESCAPE, [&] {
               EXPECT_NEAR(GetSettings().GetFloat("music_volume", 0.0f), 0.5f, 0.02f);
               // It leaves at the next step.
               EXPECT_TRUE(screen->IsOpen());
           }));
    frames.push_back({[] {}, [&] {
                          EXPECT_FALSE(screen->IsOpen());
                          // Opened again, it shows what was kept.
                          entities.AddEntity(*screen);
                          EXPECT_FLOAT_EQ(music().GetValue(), GetSettings().GetFloat("music_volume", 0.0f));
                      }});
    RunFrames([&] { Update(); }, frames);
}

// Steering bound to an inverted axis and the handbrake to a key, a brake
// binding cancelled; the close button writes the bindings back.
TEST_F(SettingsScreenTest, BindingsAreCapturedAndKeptByTheCloseButton)
{
    Create();
    entities.AddEntity(*screen);
    const auto bindButton = [this](size_t row) {
        return [this, row] { return CentreOnScreen(screen->GetTabs(), Row(kInputTab, row, true)); };
    };
    const auto dialogPart = [this](const Graphic& (*part)(const AnalogBindingGraphic&)) {
        return [this, part] { return CentreOnScreen(*screen->GetBindingDialog(), part(*screen->GetBindingDialog())); };
    };
    const auto copy = [this](const std::string& key) { return screen->GetSettingsCopy().GetString(key, ""); };

    std::vector<Frame> frames = {{[] { MoveMouse(250, 250); }}};
    Append(frames, Tap(SDLK_PAGEDOWN));
    Append(frames, Tap(SDLK_PAGEDOWN));
    Append(frames, Click(bindButton(0), [&] {
               EXPECT_TRUE(screen->IsBinding());
               EXPECT_FALSE(screen->GetTabs().IsVisible());
               EXPECT_FALSE(screen->GetCloseButton().IsVisible());
           }));
    frames.push_back({[&] { SDL_JoystickSetVirtualAxis(mJoystick, 1, 32767); },
                      [&] { EXPECT_EQ(screen->GetBindingDialog()->GetNameLabel().GetText(), "axis0_1"); }});
    Append(frames, Click(dialogPart([](const AnalogBindingGraphic& dialog) -> const Graphic& {
                             return dialog.GetInvertedCheckbox();
                         }),
                         [&] { EXPECT_TRUE(screen->GetBindingDialog()->IsInverted()); }));
    Append(frames, Tap(SDLK_RETURN, [&] {
               EXPECT_FALSE(screen->IsBinding());
               EXPECT_TRUE(screen->GetTabs().IsVisible());
               EXPECT_EQ(copy("control_steering"), "axis0_1");
               EXPECT_TRUE(screen->GetSettingsCopy().GetBoolean("control_steering_inverted", false));
               EXPECT_EQ(dynamic_cast<const LabelGraphic&>(Row(kInputTab, 0)).GetText(), "axis0_1");
               EXPECT_EQ(GetSettings().GetString("control_steering", ""), "LeftArrow");
           }));

    // The brake: K captured, then cancelled by Escape.
    Append(frames, Click(bindButton(2)));
    Append(frames, Tap(SDLK_k));
    Append(frames, Tap(SDLK_ESCAPE, [&] {
               EXPECT_FALSE(screen->IsBinding());
               EXPECT_EQ(copy("control_brake"), "DownArrow");
               EXPECT_EQ(dynamic_cast<const LabelGraphic&>(Row(kInputTab, 2)).GetText(), "Down");
               // Escape ended the binding, not the screen.
               EXPECT_TRUE(screen->IsOpen());
           }));

    // The handbrake: a key, without an "inverted" setting.
    Append(frames, Click(bindButton(5)));
    Append(frames, Tap(SDLK_h));
    Append(frames, Click(dialogPart([](const AnalogBindingGraphic& dialog) -> const Graphic& {
                             return dialog.GetConfirmButton();
                         }),
                         [&] {
                             EXPECT_EQ(copy("control_handbrake"), "H");
                             EXPECT_TRUE(screen->GetSettingsCopy().GetValues().GetMember("control_handbrake_inverted").IsNil());
                         }));

    Append(frames, Click([&] { return CentreOnScreen(*screen, screen->GetCloseButton()); }));
    frames.push_back({[] {}, [&] {
                          EXPECT_FALSE(screen->IsOpen());
                          EXPECT_EQ(GetSettings().GetString("control_steering", ""), "axis0_1");
                          EXPECT_TRUE(GetSettings().GetBoolean("control_steering_inverted", false));
                          EXPECT_EQ(GetSettings().GetString("control_handbrake", ""), "H");
                          EXPECT_EQ(GetSettings().GetString("control_brake", ""), "DownArrow");
                      }});
    RunFrames([&] { Update(); }, frames);
}

// One change of each kind the screen offers, made as the player makes it,
// and what the file saved at exit then holds for its key: a ticked or
// cleared checkbox, a slider clicked part of the way along, and bindings
// captured from a key, a controller button and a controller axis.
struct SettingChange {
    const char* key;
    size_t tab;
    size_t row;
    std::variant<bool, float, std::string> saved;
    // For a binding: what the player presses (down) and lets go while the
    // dialog listens.
    std::function<void(SDL_Joystick*, bool down)> touch = [](SDL_Joystick*, bool) {};
};

TEST_F(SettingsScreenTest, EveryKindOfSettingChangedOnTheScreenIsSavedAtExit)
{
    const SettingChange changes[] = {
        {"vertical_sync", kGraphicsTab, 0, true},
        {"show_shadows", kGraphicsTab, 1, false},
        {"show_reflections", kGraphicsTab, 2, true},
        {"show_particles", kGraphicsTab, 3, false},
        {"music_volume", kAudioTab, 0, 0.25f},
        {"sound_volume", kAudioTab, 1, 0.9f},
        {"control_throttle", kInputTab, 1, std::string("axis0_2"),
         [](SDL_Joystick* joystick, bool down) { SDL_JoystickSetVirtualAxis(joystick, 2, down ? 32767 : 0); }},
        {"control_shift_up", kInputTab, 3, std::string("K"), [](SDL_Joystick*, bool down) { Key(SDLK_k, down); }},
        {"control_shift_down", kInputTab, 4, std::string("j0_5"),
         [](SDL_Joystick* joystick, bool down) { SDL_JoystickSetVirtualButton(joystick, 5, down ? 1 : 0); }},
    };
    Create();
    entities.AddEntity(*screen);

    std::vector<Frame> frames = {{[] { MoveMouse(250, 250); }}};
    size_t tab = kGraphicsTab;
    for (const SettingChange& change : changes) {
        for (; tab < change.tab; ++tab) {
            Append(frames, Tap(SDLK_PAGEDOWN));
        }
        const auto control = [this, &change](bool left = false) -> const Graphic& {
            return Row(change.tab, change.row, left);
        };
        if (change.tab == kGraphicsTab) {
            Append(frames, Click([this, control] { return CentreOnScreen(screen->GetTabs(), control()); }));
        } else if (change.tab == kAudioTab) {
            const float fraction = std::get<float>(change.saved);
            Append(frames,
                   Click([this, control, fraction] { return AlongOnScreen(screen->GetTabs(), control(), fraction); }));
        } else {
            // The row's button on the left opens the binding dialog.
            Append(frames, Click([this, control] { return CentreOnScreen(screen->GetTabs(), control(true)); }));
            frames.push_back({[this, &change] { change.touch(mJoystick, true); }});
            frames.push_back({[this, &change] { change.touch(mJoystick, false); }});
            Append(frames, Tap(SDLK_RETURN, [this] { EXPECT_FALSE(screen->IsBinding()); }));
        }
    }
    Append(frames, Tap(SDLK_ESCAPE));
    frames.push_back({[] {}, [&] { EXPECT_FALSE(screen->IsOpen()); }});
    RunFrames([&] { Update(); }, frames);

    const std::filesystem::path file = Vellmara::GetUserDataDirectory() + "settings.cfg";
    Grellwick::Application::WindowProperties window;
    window.x = 30;
    window.y = 40;
    Vellmara::GameClient::SaveSettingsAtExit(Vellmara::GameSettings(), window);
    Vellmara::GameSettings saved;
    saved.LoadFromFile("settings.cfg");
    std::filesystem::remove(file);
    for (const SettingChange& change : changes) {
        if (const bool* value = std::get_if<bool>(&change.saved)) {
            EXPECT_EQ(saved.GetBoolean(change.key, !*value), *value) << change.key;
        } else if (const float* value = std::get_if<float>(&change.saved)) {
            EXPECT_NEAR(saved.GetFloat(change.key, -1.0f), *value, 0.02f) << change.key;
        } else {
            EXPECT_EQ(saved.GetString(change.key, ""), std::get<std::string>(change.saved)) << change.key;
        }
    }
    // An axis binding keeps its direction beside it.
    EXPECT_FALSE(saved.GetBoolean("control_throttle_inverted", true));
    EXPECT_EQ(saved.GetInteger("window_position_x", 0), 30);
}

} // namespace
