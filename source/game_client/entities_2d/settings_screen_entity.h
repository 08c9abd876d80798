#pragma once
// The in-game settings screen: an entity that a scene adds to open it and
// that leaves its manager to close. It edits a copy of the process-wide
// settings in three tabs (Graphics, Audio, Input), captures new bindings for
// the driving controls through the binding dialog, and on closing (its
// "Press Escape" button, or releasing Escape or controller 0's button 11
// after pressing it here) writes the copy back. Volumes are heard at once
// while the screen is open; vertical sync is applied to the window on
// closing; shadows, reflections and particles when the racing scene next
// applies its graphics settings. Main thread only.

#include "grellwick/game/gw_entity.h"
#include "grellwick/system/gw_input_action.h"
#include "source/core/game_settings.h"
#include "source/game_client/user_interface/analog_binding_graphic.h"
#include "source/game_client/user_interface/label_graphic.h"
#include "source/game_client/user_interface/sprite_button_graphic.h"
#include "source/game_client/user_interface/tabbed_display_graphic.h"
#include "source/game_client/user_interface/text_area_graphic.h"

#include <memory>
#include <string>

namespace Vellmara::GameClient {

// Sets the music and sound volumes from the settings' "music_volume" and
// "sound_volume" (0..1, heard as their squares). The client calls it once the
// settings are loaded; the settings screen while the player moves the sliders.
void ApplyVolumeSettings(const GameSettings& settings);

class SettingsScreenEntity : public Grellwick::Game::Entity {
public:
    SettingsScreenEntity();
    ~SettingsScreenEntity() override;

    // Opening shows the current settings, never edits left unsaved.
    void OnAdd() override;
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    // While the entity belongs to an entity manager.
    bool IsOpen() const { return GetEntityManager() != nullptr; }
    // Copies the process-wide settings and builds the tabs from them; a
    // binding in progress ends unsaved.
    void ResetInterfaceControls();
    // Opens the binding dialog for the settings key; label is the row's
    // label that shows the binding; analog controls also keep "inverted".
    void StartBinding(const std::string& key, UserInterface::LabelGraphic* label, bool analog);
    // Stores the dialog's binding when it was confirmed; shows the tabs again.
    void FinishBinding(bool confirmed);
    // Writes the copy over the process-wide settings and applies what can be
    // applied now.
    void ApplySettings();

    bool IsBinding() const { return !mBindingKey.empty(); }
    const GameSettings& GetSettingsCopy() const { return mSettings; }
    const UserInterface::TabbedDisplayGraphic& GetTabs() const { return *mTabs; }
    // Null before the first binding.
    const UserInterface::AnalogBindingGraphic* GetBindingDialog() const { return mBindingDialog.get(); }
    const UserInterface::SpriteButtonGraphic& GetCloseButton() const { return mCloseButton; }

private:
    void AddGraphicsTab();
    void AddAudioTab();
    void AddInputTab();
    // Places the tabs, the close button and the dialog for this frame.
    void PlaceControls();
    void Close();
    // A press arms closing, a later release closes.
    void PollCloseAction();

    GameSettings mSettings;
    // A child graphic, replaced whenever the controls are rebuilt.
    UserInterface::TabbedDisplayGraphic* mTabs = nullptr;
    std::unique_ptr<UserInterface::AnalogBindingGraphic> mBindingDialog;
    UserInterface::SpriteButtonGraphic mCloseButton;
    UserInterface::TextAreaGraphic mNote;
    Grellwick::Game::InputAction mCloseAction;

    // The settings key being bound; empty while not binding.
    std::string mBindingKey;
    // Not owned: a row of the tabs.
    UserInterface::LabelGraphic* mBindingLabel = nullptr;
    bool mBindingAnalog = false;
    bool mCloseArmed = false;
};

} // namespace Vellmara::GameClient
