/*
 * Projects a point above another driver's racecar through the view's camera matrix into screen
 * pixels and draws a shadowed name text there, sized by clip depth. The view interface supplies
 * both the player's racecar to skip and the matrix. The text is rebuilt and positioned on every
 * update and drawn on render.
 */
#include "source/game_client/entities_2d/racecar_name_tag.h"

#include "grellwick/graphics/gw_screen.h"
#include "source/game_client/client_constants.h"
#include "source/game_state/racecar_state.h"

#include <string>

namespace Vellmara::GameClient {

namespace {

using Grellwick::Graphics::Color;

constexpr float kInitialCharacterSize = 25.0f;
constexpr float kCharacterSize = 30.0f;
constexpr uint32 kTextColor = 0xFFF8F8F8;
constexpr float kHeightAboveRacecar = 1.5f; // m
// The character size falls by this much per unit of clip depth; at or below
// the smallest size the tag is not drawn.
constexpr float kShrinkPerDepth = 0.25f;
constexpr float kSmallestSize = 5.0f;

struct ClipPoint {
    float x;
    float y;
    float z;
    float w;
};

// Multiplies a column-major 4x4 matrix by the point (x, y, z, 1); elements 12 to 15 carry the
// translation column.
ClipPoint ToClipSpace(const Grellwick::Math::Matrix4& matrix, float x, float y, float z)
{
    return {matrix[0] * x + matrix[4] * y + matrix[8] * z + matrix[12],
            matrix[1] * x + matrix[5] * y + matrix[9] * z + matrix[13],
            matrix[2] * x + matrix[6] * y + matrix[10] * z + matrix[14],
            matrix[3] * x + matrix[7] * y + matrix[11] * z + matrix[15]};
}

} // namespace

RacecarNameTag::RacecarNameTag(GameState::RacecarIndex racecarIndex, const RacingViewInterface& view)
    : mRacecarIndex(racecarIndex), mView(view),
      mText("", kInitialCharacterSize, Grellwick::Graphics::Text::BuiltInFontName, kTextShadowColor)
{
}

void RacecarNameTag::OnUpdate(float deltaTime)
{
    const GameState::RacecarState& racecar = GameState::GetRacecar(mRacecarIndex);
    // An own racecar or an empty seat hides the whole graphic, while the depth test below hides
    // only the text.
    if (!racecar.HasDriver() || mRacecarIndex == mView.GetPlayerRacecarIndex()) {
        SetVisible(false);
        return;
    }
    SetVisible(true);
    const GameState::DriverState& driver = GameState::GetDriver(racecar.GetDriverIndex());

    const GameState::Matrix4d vehicleToWorld = racecar.GetVehicleToWorld();
    // Elements 12, 13 and 14 of the vehicle matrix are its world position, in the same
    // column-major order that ToClipSpace reads.
    const ClipPoint clip = ToClipSpace(mView.GetCameraViewProjection(), static_cast<float>(vehicleToWorld[12]),
                                       static_cast<float>(vehicleToWorld[13]) + kHeightAboveRacecar,
                                       static_cast<float>(vehicleToWorld[14]));
    // At clip depth 40 the size is 30 - 10 = 20, a scale of 20/30; from depth 100 on the size is 5
    // or less and the tag is not drawn.
    const float size = kCharacterSize - kShrinkPerDepth * clip.z;
    if (clip.z < 0.0f || size <= kSmallestSize) {
        mText.SetVisible(false);
        return;
    }
    // Dividing by w gives device coordinates in -1..1. x maps to 0..width from left to right; y is
    // flipped so that +1 is the top row.
    const float screenX = Grellwick::Graphics::ScreenWidth() * (clip.x / clip.w * 0.5f + 0.5f);
    const float screenY = Grellwick::Graphics::ScreenHeight() * (0.5f - clip.y / clip.w * 0.5f);

    // The text is set at full size every frame, and the shrink comes from the scale alone. It
    // reads as index, a dot and the name, for example "4. " followed by the driver's name.
    mText.SetText(std::to_string(mRacecarIndex.GetValue()) + ". " + driver.GetDriverName(), kCharacterSize,
                  Grellwick::Graphics::Text::BuiltInFontName);
    mText.SetColor(Color(kTextColor));
    mText.SetScale(size / kCharacterSize);
    mText.SetOrigin(Grellwick::Graphics::AnchorLocation::Center, {});
    mText.SetPosition(screenX, screenY);
    mText.SetVisible(true);
    mText.Update(deltaTime);
}

void RacecarNameTag::OnRender() { mText.Render(); }

} // namespace Vellmara::GameClient
