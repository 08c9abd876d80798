/*
 * Runs the start-up splash. The singleton counts down simulation steps after SetNextScene and
 * fades the logo out over the last 350 ms. It plays a jingle once after its delay, then asks for
 * the waiting scene. ForgetScene lets a destroyed scene withdraw itself so the splash never opens
 * a dangling pointer.
 */
#include "grellwick/game/implementation/gwi_default_scene.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/game/implementation/gwi_splash_logo.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/graphics/gw_sprite.h"
#include "grellwick/graphics/gw_texture_manager.h"

#include <mutex>

namespace Grellwick::gwImplementation {

namespace {

constexpr uint32 sOpaqueWhite = 0xFFFFFFFF;
constexpr uint32 sTransparentWhite = 0x00FFFFFF;

// Made once, on the first splash frame, and kept until exit.
Graphics::TextureHandle SplashLogoTexture()
{
    // call_once creates the texture on the first render only, even if called from several threads.
    static std::once_flag made;
    static Graphics::TextureHandle texture;
    std::call_once(made, [] {
        texture = Graphics::theTextureManager.CreateTextureFromFileData(SplashLogoPng(), SplashLogoPngSize(), false);
    });
    return texture;
}

} // namespace

DefaultScene& DefaultScene::Instance()
{
    // Never destroyed: scenes that go away at exit still ask it to forget them.
    static DefaultScene* const scene = new DefaultScene();
    return *scene;
}

DefaultScene::DefaultScene() : mFadeColor(sOpaqueWhite) {}

// Calling it again restarts both timers and replaces the waiting scene.
void DefaultScene::SetNextScene(Game::GameScene& scene)
{
    DefaultScene& splash = Instance();
    splash.mNextScene = &scene;
    splash.mCountdown = Game::GameTimer(sSplashMilliseconds);
    splash.mJingleTimer = Game::GameTimer(sJingleDelayMilliseconds);
}

void DefaultScene::ForgetScene(const Game::GameScene& scene)
{
    DefaultScene& splash = Instance();
    if (splash.mNextScene == &scene) {
        splash.mNextScene = nullptr;
    }
}

void DefaultScene::OnRender()
{
    Graphics::Sprite logo(SplashLogoTexture(), 0, 0, 0, 0);
    logo.SetOrigin(Graphics::AnchorLocation::Center, {});
    logo.SetPosition(Graphics::ScreenCenter());
    logo.SetColor(mFadeColor);
    logo.Render();
}

void DefaultScene::OnSimulate()
{
    CountDown();
    PlayJingleWhenDue();
}

void DefaultScene::CountDown()
{
    // IsZero stops the countdown firing when it was never set, or after it ran out. With 2500 ms
    // the 250th step returns true, which is 2.5 s of simulated time. Clearing mNextScene makes the
    // change happen once.
    if (mNextScene != nullptr && !mCountdown.IsZero() && mCountdown.DecrementStep()) {
        mFadeColor = Graphics::Color(sTransparentWhite);
        ChangeToScene(*mNextScene);
        mNextScene = nullptr;
    }
    // Inside the last 350 ms, t runs from 0 at 350 ms left to 1 at zero. For example, 175 ms left
    // gives t = 0.5.
    if (mCountdown < Game::GameTimer(sFadeMilliseconds)) {
        const float t = 1.0f - mCountdown.GetPercentageOf(Game::GameTimer(sFadeMilliseconds));
        mFadeColor.Lerp(t, Graphics::Color(sOpaqueWhite), Graphics::Color(sTransparentWhite));
    }
}

void DefaultScene::PlayJingleWhenDue()
{
    // The same guard makes the jingle play once: 250 ms is due on the 25th step, after which the
    // timer stays at zero.
    if (mJingleTimer.IsZero() || !mJingleTimer.DecrementStep()) {
        return;
    }
    // Without a sound device there is no jingle to play, and asking for it
    // would be reported as an error.
    const Audio::AudioDataHandle jingle = Audio::theAudioManager.GetJingleAudio();
    if (jingle.IsValid()) {
        Audio::theAudioManager.PlaySound(Audio::AudioHandle(jingle), false, false);
    }
}

} // namespace Grellwick::gwImplementation
