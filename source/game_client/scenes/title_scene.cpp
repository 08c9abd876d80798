/*
 * Builds and runs the title menu scene. The constructor builds the splash pieces once, registers
 * the buttons, message box and logo with the scene, and wires the button callbacks. OnOpen starts
 * a fade that OnSimulate steps each fixed tick. OnUpdate enables or disables the buttons and
 * places them by the interface scale each frame. OnRenderInterface draws the splash under the
 * scene's graphics. The static GotoTitleWithMessage finds this scene through the scene manager,
 * fills its message box, then changes to it.
 */
#include "source/game_client/scenes/title_scene.h"

#include "source/core/log_line.h"
#include "source/core/services/service_helpers.h"
#include "source/game_client/client_constants.h"
#include "source/game_client/scenes/scene_manager.h"
#include "source/game_client/user_interface/interface_placement.h"

#include <array>
#include <initializer_list>

namespace Vellmara::GameClient {

namespace {

using Corvanix::Core::Development::TimeProfiler;
using Grellwick::Graphics::AnchorLocation;
using Grellwick::Graphics::Color;
using Grellwick::Graphics::Quad;
using Grellwick::Math::Vector2;
using UserInterface::AnchorTo;
using UserInterface::GetInterfaceScale;

// The fade runs between these two whites, which differ only in alpha; the scene colour tints
// everything it draws.
const Color kOpaqueWhite{0xFFFFFFFFu};
const Color kTransparentWhite{0x00FFFFFFu};

// The splash is painted on a fixed 1920 x 1080 canvas of window pixels; its
// seam runs from A on the left edge to B on the right one.
constexpr float kCanvasWidth = 1920.0f;
constexpr float kCanvasHeight = 1080.0f;
// The upper backdrop ends at this slanted seam and the lower one starts there, so together they
// cover the canvas with no gap.
const Vector2 kSeamLeft{0.0f, 600.0f};
const Vector2 kSeamRight{1920.0f, 300.0f};
// The stripe spans 75 pixels above and below the seam. For example, its left edge runs from y 525
// to 675 and its right edge from 225 to 375.
constexpr float kStripeHalfWidth = 75.0f;
constexpr float kStudioLogoScale = 0.25f;
constexpr float kCorvanixLogoScale = 0.0625f;
constexpr float kVersionTextSize = 20.0f;
const Color kVersionTextColor{0xFFADADADu};

// A quad over the four corners in corner order, coloured corner by corner.
Quad MakeQuad(const std::array<Vector2, 4>& corners, const std::array<uint32, 4>& colors)
{
    // The size and position given here are placeholders; every corner is overwritten just below.
    Quad quad(0.0f, 0.0f, kOpaqueWhite, {0.0f, 0.0f});
    // Corner order is top-left, top-right, bottom-left, bottom-right. For the upper backdrop that
    // is (0,0), (1920,0), (0,600), (1920,300).
    for (uint8 corner = 0; corner < 4; ++corner) {
        quad.SetCornerPosition(corner, corners[corner]);
    }
    quad.SetColor(Color(colors[0]), Color(colors[1]), Color(colors[2]), Color(colors[3]));
    return quad;
}

// A whole image, placed by one of its corners.
Grellwick::Graphics::Sprite MakeLogo(const std::string& file, AnchorLocation origin)
{
    Grellwick::Graphics::Sprite logo(file, 0, 0, 0, 0);
    logo.SetOrigin(origin, {0.0f, 0.0f});
    return logo;
}

// Origin at the bottom-right corner, scale s, at the BottomRight anchor offset by (x s, y s).
void PlaceButton(UserInterface::SpriteButtonGraphic& button, float x, float y, float scale)
{
    button.SetOrigin(AnchorLocation::BottomRight, {0.0f, 0.0f});
    // For example, Practice at (-60, -285) with scale 2 puts the button's bottom-right corner 120
    // pixels left of and 570 pixels above the window's bottom-right anchor.
    button.SetPosition(AnchorTo(AnchorLocation::BottomRight, x * scale, y * scale));
    button.SetScale(scale);
}

} // namespace

TitleScene::TitleScene()
    : mMessageBox(""), mPracticeButton("Practice", 1), mSettingsButton("Settings", 1), mExitButton("Exit", 2),
      mLogo("data/interface/logo_game.png", 0, 0, 0, 0), mQuitAction(Grellwick::Input::Key::Escape),
      mUpperBackdrop(MakeQuad({Vector2{0.0f, 0.0f}, Vector2{kCanvasWidth, 0.0f}, kSeamLeft, kSeamRight},
                              {0xFF48198F, 0xFF412E98, 0xFF5771D0, 0xFF5670D0})),
      mLowerBackdrop(MakeQuad({kSeamLeft, kSeamRight, Vector2{0.0f, kCanvasHeight}, Vector2{kCanvasWidth, kCanvasHeight}},
                              {0xFF892D80, 0xFFA23492, 0xFF6F256C, 0xFF6F246C})),
      mStripe(MakeQuad({kSeamLeft - Vector2{0.0f, kStripeHalfWidth}, kSeamRight - Vector2{0.0f, kStripeHalfWidth},
                        kSeamLeft + Vector2{0.0f, kStripeHalfWidth}, kSeamRight + Vector2{0.0f, kStripeHalfWidth}},
                       {0xFFFF2E9F, 0xFFFF2E9F, 0xFFFF2E9F, 0xFFFF2E9F})),
      mDunmarshLogo(MakeLogo("data/interface/logo_Dunmarsh.png", AnchorLocation::TopLeft)),
      mOstrelLogo(MakeLogo("data/interface/logo_ostrel.png", AnchorLocation::TopLeft)),
      mCorvanixLogo(MakeLogo("data/interface/logo_corvanix.png", AnchorLocation::TopRight)),
      mVersionText(Corvanix::Core::Services::GetVersionString(), kVersionTextSize,
                   Grellwick::Graphics::Text::BuiltInFontName)
{
    // Hidden until GotoTitleWithMessage shows it; while it is visible, OnUpdate disables the
    // buttons.
    mMessageBox.SetVisible(false);
    // Registered by address, which is why the destructor clears the graphics before the members
    // go.
    AddGraphic(&mPracticeButton);
    AddGraphic(&mSettingsButton);
    AddGraphic(&mExitButton);
    AddGraphic(&mMessageBox);
    AddGraphic(&mLogo);
    mPracticeButton.SetCallback([] {
        // Mode 0 is set before the change, so the racing scene reads it when it opens on the next
        // frame.
        SetClientMode(0);
        GameClient::ChangeToScene(SceneId::RacingScene);
    });
    // OnUpdate disables the buttons while the settings screen is open, so a second click cannot
    // add it again.
    mSettingsButton.SetCallback([this] { AddEntity(mSettingsScreen); });
    mExitButton.SetCallback([] { SceneManager::Quit(); });

    // The studio logos use fixed window-pixel positions and scale, unlike the Corvanix logo, which
    // follows the interface scale each frame.
    mDunmarshLogo.SetPosition(50.0f, 50.0f);
    mDunmarshLogo.SetScale(kStudioLogoScale);
    mOstrelLogo.SetPosition(228.0f, 50.0f);
    mOstrelLogo.SetScale(kStudioLogoScale);
    mVersionText.SetColor(kVersionTextColor);
    mVersionText.SetOrigin(AnchorLocation::BottomLeft, {0.0f, 0.0f});
}

TitleScene::~TitleScene()
{
    // The graphics and the settings screen are members: the lists must not
    // outlive them holding their pointers.
    RemoveAllEntities();
    ClearGraphics();
}

void TitleScene::OnOpen()
{
    Base3dScene::OnOpen();
    // The timer is reset on every opening, so the fade repeats each time the title is reached. It
    // starts from fully transparent.
    mFadeTimer = kTitleFadeTime;
    SetColor(kTransparentWhite);
}

void TitleScene::OnSimulate()
{
    TimeProfiler::StartSample(mProfiler, SimulateProfiler);
    if (!mFadeTimer.IsZero()) {
        Color color;
        // The fraction of the fade still remaining picks the colour between the two whites.
        color.Lerp(mFadeTimer.GetPercentageOf(kTitleFadeTime), kOpaqueWhite, kTransparentWhite);
        SetColor(color);
        // When the step reports the timer done, the colour is set to opaque white exactly, so the
        // last blend leaves no trace.
        if (mFadeTimer.DecrementStep()) {
            SetColor(kOpaqueWhite);
        }
    }
    Base3dScene::OnSimulate();
    TimeProfiler::StopSample(mProfiler, SimulateProfiler);
}

void TitleScene::OnUpdate(float deltaTime)
{
    TimeProfiler::StartSample(mProfiler, UpdateProfiler);
    // Escape is ignored while the settings screen is open, so it cannot close the program from
    // there.
    if (mQuitAction.IsReleased() && !mSettingsScreen.IsOpen()) {
        SceneManager::Quit();
    }
    const bool enabled = !mSettingsScreen.IsOpen() && !mMessageBox.IsVisible();
    mPracticeButton.SetVisible(true);
    mSettingsButton.SetVisible(true);
    mPracticeButton.enabled = enabled;
    mSettingsButton.enabled = enabled;
    mExitButton.enabled = enabled;
    Base3dScene::OnUpdate(deltaTime);
    // Placement is redone every frame, so window and interface-scale changes take effect at once.
    PlaceGraphics();
    TimeProfiler::StopSample(mProfiler, UpdateProfiler);
    TimeProfiler::StartSample(mProfiler, RenderProfiler);
}

void TitleScene::PlaceGraphics()
{
    const float scale = GetInterfaceScale();
    mMessageBox.SetOrigin(AnchorLocation::Center, {0.0f, 0.0f});
    mMessageBox.SetPosition(AnchorTo(AnchorLocation::Center, 0.0f, 0.0f));
    mMessageBox.SetScale(scale);
    mLogo.SetOrigin(AnchorLocation::Center, {0.0f, 0.0f});
    // The logo sits 50 scaled pixels below the window centre.
    mLogo.SetPosition(AnchorTo(AnchorLocation::Center, 0.0f, 50.0f * scale));
    mLogo.SetScale(scale);
    PlaceButton(mPracticeButton, -60.0f, -285.0f, scale);
    PlaceButton(mSettingsButton, -60.0f, -210.0f, scale);
    PlaceButton(mExitButton, -60.0f, -60.0f, scale);
}

void TitleScene::OnRenderInterface()
{
    // Drawn before the base class renders, so the splash lies under the buttons, logo and message
    // box.
    ShowSplash();
    Base3dScene::OnRenderInterface();
}

void TitleScene::OnPresent() { PresentWithOverlay(); }

void TitleScene::ShowSplash()
{
    mCorvanixLogo.SetPosition(AnchorTo(AnchorLocation::TopRight, -40.0f, 40.0f));
    mCorvanixLogo.SetScale(GetInterfaceScale() * kCorvanixLogoScale);
    mVersionText.SetPosition(AnchorTo(AnchorLocation::BottomLeft, 40.0f, -40.0f));
    // Painter's order: the two backdrops, then the stripe over the seam, then the logos and the
    // version text on top.
    for (Grellwick::Graphics::Graphic* piece : std::initializer_list<Grellwick::Graphics::Graphic*>{
             &mUpperBackdrop, &mLowerBackdrop, &mStripe, &mDunmarshLogo, &mOstrelLogo, &mCorvanixLogo, &mVersionText}) {
        piece->Render();
    }
}

void TitleScene::GotoTitleWithMessage(const std::string& message)
{
    // Null after a report when the manager is missing or the first scene is not a TitleScene;
    // nothing then changes.
    TitleScene* title = SceneManager::GetScene<TitleScene>(SceneId::TitleScene);
    if (title == nullptr) {
        return;
    }
    title->mMessageBox.SetMessage(message);
    title->mMessageBox.SetVisible(true);
    // The callback keeps the title pointer, which stays valid until the manager's Destroy.
    title->mMessageBox.SetOkayCallback([title] { title->mMessageBox.SetVisible(false); });
    LogLine("Gameplay", kLogInformation, message);
    // The message is set before the change, so the box is already visible when the title opens.
    GameClient::ChangeToScene(SceneId::TitleScene);
}

} // namespace Vellmara::GameClient
