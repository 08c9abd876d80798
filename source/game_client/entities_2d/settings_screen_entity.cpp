/*
 * Runs the settings screen as an entity. Construction and each OnAdd rebuild three tabs of
 * controls from a fresh copy of the process-wide settings, and the controls' callbacks write only
 * into that copy. An input row's button opens the binding dialog, which hides the tabs until
 * FinishBinding stores or drops the captured binding. Each update places the controls, updates the
 * dialog, polls the close action while not binding and plays the copy's volumes. Closing, by the
 * button or by a press then release, writes the copy back through ApplySettings.
 */
#include "source/game_client/entities_2d/settings_screen_entity.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/express/behaviors/gwx_kill_behavior.h"
#include "grellwick/game/gw_entity_manager.h"
#include "source/core/input/key_binder.h"
#include "source/game_client/client_start_up.h"
#include "source/game_client/scenes/racing_scene.h"
#include "source/game_client/scenes/scene_manager.h"
#include "source/game_client/user_interface/checkbox_graphic.h"
#include "source/game_client/user_interface/interface_placement.h"
#include "source/game_client/user_interface/slider_bar_graphic.h"

namespace Vellmara::GameClient {

namespace {

using Corvanix::Core::Input::KeyBinder;
using Grellwick::Input::Key;
using Grellwick::Math::Vector2;
using namespace UserInterface;

// Controller 0's button that closes the screen beside Escape (a pad's B).
constexpr uint8 kCloseDevice = 0;
constexpr uint8 kCloseButton = 11;
constexpr float kNoteCharacterSize = 20.0f;
// The note's distance above the window's bottom, in interface pixels.
constexpr float kNoteRaise = 170.0f;
// The close button's offset from the tabs' bottom-left corner, in window pixels.
const Vector2 kCloseButtonOffset{20.0f, -20.0f};

// A tab row: the label text and the settings key that its control edits.
struct Row {
    const char* name;
    const char* key;
};

constexpr Row kGraphicsRows[] = {
    {"VSync", "vertical_sync"},
    {"Shadows", "show_shadows"},
    {"Reflections", "show_reflections"},
    {"Particles", "show_particles"},
};

constexpr Row kAudioRows[] = {
    {"Music Volume", "music_volume"},
    {"Sound Volume", "sound_volume"},
};

struct ControlRow {
    const char* name;
    const char* key;
    // An axis may drive it, with an "inverted" setting.
    bool analog;
};

constexpr ControlRow kInputRows[] = {
    {"Steering", "control_steering", true},    {"Throttle", "control_throttle", true},
    {"Brake", "control_brake", true},          {"Shift Up", "control_shift_up", false},
    {"Shift Down", "control_shift_down", false}, {"Handbrake", "control_handbrake", false},
};

// Escape on the keyboard and the controller button trigger the same action.
Grellwick::Game::InputAction MakeCloseAction()
{
    Grellwick::Game::InputAction action(Key::Escape);
    action.AddControllerButtonBinding(kCloseDevice, kCloseButton);
    return action;
}

// The graphic's placement for this frame: scale, origin and position.
void Place(Grellwick::Graphics::Graphic& graphic, float scale, AnchorLocation origin, const Vector2& position)
{
    graphic.SetScale(scale);
    graphic.SetOrigin(origin, {});
    graphic.SetPosition(position);
}

} // namespace

void ApplyVolumeSettings(const GameSettings& settings)
{
    const float music = settings.GetFloat("music_volume", 0.0f);
    const float sound = settings.GetFloat("sound_volume", 0.0f);
    // Squaring means a slider at 0.5 gives volume 0.25 while 1 stays 1; a missing key reads as 0,
    // which is silence.
    Grellwick::Audio::theAudioManager.SetMusicVolume(music * music);
    Grellwick::Audio::theAudioManager.SetSoundVolume(sound * sound);
}

SettingsScreenEntity::SettingsScreenEntity()
    : Entity("SettingsScreenEntity"), mCloseButton("Press Escape", 1), mCloseAction(MakeCloseAction())
{
    // The lambda holds this; the button is a member, so the callback cannot outlive the screen.
    mCloseButton.SetCallback([this] { Close(); });
    mNote.AddLine(Grellwick::Graphics::Text("Some settings apply after leaving this screen.", kNoteCharacterSize,
                                            Grellwick::Graphics::Text::BuiltInFontName));
    // Builds the tabs once so that mTabs is set from construction on; OnAdd rebuilds them.
    ResetInterfaceControls();
}

SettingsScreenEntity::~SettingsScreenEntity() = default;

void SettingsScreenEntity::OnAdd()
{
    // A press seen while closed (the one that opened the screen) must not
    // close it on its release.
    mCloseArmed = false;
    ResetInterfaceControls();
}

void SettingsScreenEntity::ResetInterfaceControls()
{
    // A binding left open when the screen was taken away ends here: its row
    // label goes with the old tabs.
    mBindingKey.clear();
    mBindingLabel = nullptr;
    mBindingAnalog = false;
    mBindingDialog.reset();
    // The copy is taken before the tabs are built, so each control starts from the process-wide
    // value.
    mSettings = GetSettings();
    if (mTabs != nullptr) {
        RemoveGraphic(mTabs);
    }
    mTabs = new TabbedDisplayGraphic();
    AddManagedGraphic(mTabs);
    // The close button is the screen's own: taken out and put back after the
    // tabs, it is a child once.
    RemoveGraphic(&mCloseButton);
    AddGraphic(&mCloseButton);
    AddGraphicsTab();
    AddAudioTab();
    AddInputTab();
}

void SettingsScreenEntity::AddGraphicsTab()
{
    mTabs->AddTab("Graphics");
    for (const Row& row : kGraphicsRows) {
        auto* checkbox = new CheckboxGraphic();
        checkbox->SetChecked(mSettings.GetBoolean(row.key, false));
        // Each checkbox writes its key into the copy when it changes. The key is copied into the
        // lambda as a string, and the pointer is to the checkbox that holds the callback.
        checkbox->SetCallback([this, checkbox, key = std::string(row.key)] { mSettings.SetBoolean(key, checkbox->checked); });
        mTabs->AddControl(new LabelGraphic(row.name), checkbox);
    }
}

void SettingsScreenEntity::AddAudioTab()
{
    mTabs->AddTab("Audio");
    for (const Row& row : kAudioRows) {
        auto* slider = new SliderBarGraphic();
        slider->SetValue(mSettings.GetFloat(row.key, 0.0f));
        // Sliders work the same way: the value goes into the copy, and OnUpdate plays it through
        // ApplyVolumeSettings on the next frame.
        slider->SetCallback([this, slider, key = std::string(row.key)] { mSettings.SetFloat(key, slider->GetValue()); });
        mTabs->AddControl(new LabelGraphic(row.name), slider);
    }
}

void SettingsScreenEntity::AddInputTab()
{
    mTabs->AddTab("Input");
    for (const ControlRow& row : kInputRows) {
        auto* button = new SpriteButtonGraphic(row.name, 1);
        // A missing key reads as an empty binding string, which is shown through the key binder's
        // display name.
        auto* label = new LabelGraphic(KeyBinder::GetDisplayName(mSettings.GetString(row.key, "")));
        // row is captured by value; its key points at the table's static text and becomes a
        // std::string at StartBinding.
        button->SetCallback([this, label, row] { StartBinding(row.key, label, row.analog); });
        mTabs->AddControl(button, label);
    }
}

void SettingsScreenEntity::StartBinding(const std::string& key, LabelGraphic* label, bool analog)
{
    mBindingKey = key;
    mBindingLabel = label;
    mBindingAnalog = analog;
    // Clearing the arm means that a press made before or during binding cannot close the screen on
    // its release afterwards.
    mCloseArmed = false;
    // A fresh dialog replaces any older one each time. The callback reads mBindingDialog when it
    // fires, so it finds this dialog.
    mBindingDialog = std::make_unique<AnalogBindingGraphic>();
    mBindingDialog->SetCallback([this] { FinishBinding(mBindingDialog->IsConfirmed()); });
    mBindingDialog->Open();
    mTabs->SetVisible(false);
}

void SettingsScreenEntity::FinishBinding(bool confirmed)
{
    // Finishing is valid only while a key is set, as StartBinding leaves it; otherwise an error is
    // raised and nothing changes.
    if (!IsBinding()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected to be binding a control when finishing...");
        return;
    }
    if (confirmed) {
        if (mBindingLabel != nullptr) {
            mBindingLabel->SetText(mBindingDialog->GetBindingDisplayName());
        }
        mSettings.SetString(mBindingKey, mBindingDialog->GetBinding());
        if (mBindingAnalog) {
            // For "control_steering" the inverted flag is stored as "control_steering_inverted".
            mSettings.SetBoolean(mBindingKey + "_inverted", mBindingDialog->IsInverted());
        }
    }
    mBindingLabel = nullptr;
    mBindingAnalog = false;
    mBindingKey.clear();
    // The dialog is hidden rather than freed, so GetBindingDialog stays non-null after the first
    // binding.
    mBindingDialog->SetVisible(false);
    mTabs->SetVisible(true);
}

void SettingsScreenEntity::ApplySettings()
{
    const bool verticalSync = mSettings.GetBoolean("vertical_sync", false);
    // The comparison must come before the copy is written back, or the values would always match
    // and vertical sync would never reach the window. Without an application only the settings
    // change.
    if (verticalSync != GetSettings().GetBoolean("vertical_sync", false) && theApplication != nullptr) {
        Grellwick::Application::WindowProperties properties = theApplication->GetWindowProperties();
        properties.verticalSync = verticalSync;
        theApplication->SetWindowProperties(properties);
    }
    GetSettings() = mSettings;
    // A new controller reads the changed bindings. Without the client's
    // scenes there is no racecar of the player's to give it to.
    if (SceneManager::IsCreated()) {
        if (RacingScene* racing = SceneManager::GetScene<RacingScene>(SceneId::RacingScene)) {
            racing->AttachPlayerController();
        }
    }
}

void SettingsScreenEntity::OnUpdate(float deltaTime)
{
    PlaceControls();
    Entity::OnUpdate(deltaTime);
    if (IsBinding()) {
        mBindingDialog->Update(deltaTime);
    }
    mCloseButton.SetVisible(!IsBinding());
    if (!IsBinding()) {
        PollCloseAction();
    }
    // This runs every frame, so a slider's change is heard at once; the volumes played come from
    // the copy, not from the process-wide settings.
    ApplyVolumeSettings(mSettings);
}

void SettingsScreenEntity::PlaceControls()
{
    const float scale = GetInterfaceScale();
    // The tabs are centred first, because the close button is then anchored to their bottom-left
    // corner.
    Place(*mTabs, scale, AnchorLocation::Center, AnchorTo(AnchorLocation::Center, 0.0f, 0.0f));
    Place(mCloseButton, scale, AnchorLocation::BottomLeft, AnchorTo(*mTabs, AnchorLocation::BottomLeft, kCloseButtonOffset));
    if (IsBinding()) {
        // The dialog is placed only while binding; before the first binding its pointer is null.
        Place(*mBindingDialog, scale, AnchorLocation::Center, AnchorTo(AnchorLocation::Center, 0.0f, 0.0f));
    }
    // The raise is multiplied by the interface scale here, whereas the close button's offset is
    // not.
    Place(mNote, scale, AnchorLocation::BottomCenter, AnchorTo(AnchorLocation::BottomCenter, 0.0f, -kNoteRaise * scale));
}

void SettingsScreenEntity::PollCloseAction()
{
    if (mCloseAction.IsPressed()) {
        // A press and its release can fall in different frames; the arm carries the press over to
        // the release.
        mCloseArmed = true;
    }
    if (mCloseArmed && mCloseAction.IsReleased()) {
        // Disarmed, so that the screen leaves its manager once at the next
        // step: until then it stays open and the scene leaves this release alone.
        mCloseArmed = false;
        ApplySettings();
        // The kill behaviour removes the entity at its next step, unlike Close, which asks the
        // manager to remove it at once.
        PushBehavior(new GrellwickExpress::Behaviors::KillBehavior(*this));
    }
}

void SettingsScreenEntity::Close()
{
    ApplySettings();
    // Without a manager the settings are still applied and nothing is removed.
    if (Grellwick::Game::EntityManager* manager = GetEntityManager()) {
        manager->RemoveEntity(this);
    }
}

void SettingsScreenEntity::OnRender()
{
    Entity::OnRender();
    // The dialog and the note are not added as child graphics, so they are drawn here after the
    // base render; while binding, the note is left undrawn.
    if (IsBinding()) {
        mBindingDialog->Render();
    } else {
        mNote.Render();
    }
}

} // namespace Vellmara::GameClient
