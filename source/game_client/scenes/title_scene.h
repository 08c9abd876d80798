#pragma once
// The menu the player reaches by leaving a race with Escape: a painted
// backdrop with the studio logos and the version, the game logo and the
// buttons Practice, Settings and Exit, fading in over half a second of fixed
// steps at every opening. It can also show a message in a message box, which
// disables the buttons until the player closes it. Escape closes the program.
// Main thread only; made after the window and the sprite sheets exist.

#include "grellwick/game/gw_game_timer.h"
#include "grellwick/graphics/gw_quad.h"
#include "grellwick/graphics/gw_sprite.h"
#include "grellwick/graphics/gw_text.h"
#include "grellwick/system/gw_input_action.h"
#include "source/game_client/entities_2d/settings_screen_entity.h"
#include "source/game_client/scenes/base_3d_scene.h"
#include "source/game_client/user_interface/message_box_graphic.h"
#include "source/game_client/user_interface/sprite_button_graphic.h"

#include <string>

namespace Vellmara::GameClient {

class TitleScene : public Base3dScene {
public:
    TitleScene();
    ~TitleScene() override;

    void OnOpen() override;
    void OnSimulate() override;
    void OnUpdate(float deltaTime) override;
    void OnRenderInterface() override;
    void OnPresent() override;

    // Changes to the title scene with the message shown (lines split at
    // newlines) until the player chooses Okay; the message is logged too.
    static void GotoTitleWithMessage(const std::string& message);
    // The backdrop, the studio logos and the version text, drawn under the
    // scene's own graphics.
    void ShowSplash();

    const UserInterface::SpriteButtonGraphic& GetPracticeButton() const { return mPracticeButton; }
    const UserInterface::SpriteButtonGraphic& GetSettingsButton() const { return mSettingsButton; }
    const UserInterface::SpriteButtonGraphic& GetExitButton() const { return mExitButton; }
    const UserInterface::MessageBoxGraphic& GetMessageBox() const { return mMessageBox; }
    const SettingsScreenEntity& GetSettingsScreen() const { return mSettingsScreen; }

private:
    void PlaceGraphics();

    UserInterface::MessageBoxGraphic mMessageBox;
    UserInterface::SpriteButtonGraphic mPracticeButton;
    UserInterface::SpriteButtonGraphic mSettingsButton;
    UserInterface::SpriteButtonGraphic mExitButton;
    Grellwick::Graphics::Sprite mLogo;
    // Over the title while open; it leaves the scene when the player closes it.
    SettingsScreenEntity mSettingsScreen;
    Grellwick::Game::GameTimer mFadeTimer;
    Grellwick::Game::InputAction mQuitAction;

    // The splash's pieces, made once here rather than every frame.
    Grellwick::Graphics::Quad mUpperBackdrop;
    Grellwick::Graphics::Quad mLowerBackdrop;
    Grellwick::Graphics::Quad mStripe;
    Grellwick::Graphics::Sprite mDunmarshLogo;
    Grellwick::Graphics::Sprite mOstrelLogo;
    Grellwick::Graphics::Sprite mCorvanixLogo;
    Grellwick::Graphics::Text mVersionText;
};

} // namespace Vellmara::GameClient
