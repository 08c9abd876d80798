/*
 * Draws a bar as a background box with a fill box on top. Every setter only stores its value and
 * marks the bar dirty. OnUpdate then rebuilds both boxes from the size, border and health, and
 * OnRender draws the boxes as they were last built.
 */
#include "grellwick/express/counters/gwx_health_bar.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"

#include <algorithm>

namespace GrellwickExpress::Counters {

using Grellwick::Graphics::BoxShape;
using Grellwick::Graphics::Color;

HealthBar::HealthBar(const Color& fillColor, const Color& backgroundColor)
    : mFillColor(fillColor),
      mBackgroundColor(backgroundColor),
      mFillBox(126.0f, 8.0f, fillColor, {0.0f, 0.0f}),
      mBackgroundBox(128.0f, 10.0f, backgroundColor, {0.0f, 0.0f})
{
}

void HealthBar::OnUpdate(float deltaTime)
{
    if (!mDirty) {
        return;
    }
    // A border wider than half the bar leaves no room for the fill.
    const float innerWidth = std::max(0.0f, static_cast<float>(mWidth) - 2.0f * mBorder);
    const float innerHeight = std::max(0.0f, static_cast<float>(mHeight) - 2.0f * mBorder);
    // With a width of 128, a border of 1 and health 50 of 100, the inner width is 126 and the fill
    // is 63 wide.
    const float fillWidth = innerWidth * static_cast<float>(mCurrentHealth) / static_cast<float>(mTotalHealth);
    const Grellwick::Math::Vector2 inside{static_cast<float>(mBorder), static_cast<float>(mBorder)};
    mFillBox = BoxShape(fillWidth, innerHeight, mFillColor, inside);
    // The background sits at the origin, and the fill is offset inward by the border.
    mBackgroundBox = BoxShape(mWidth, mHeight, mBackgroundColor, {0.0f, 0.0f});
    mDirty = false;
}

void HealthBar::OnRender()
{
    // The background is drawn first so that the fill appears on top of it.
    mBackgroundBox.Render();
    mFillBox.Render();
}

void HealthBar::SetHealth(uint16 current)
{
    mCurrentHealth = current;
    // A value above the total is clamped to the total, with a warning.
    if (current > mTotalHealth) {
        Grellwick::Core::LogInternal(2, "gwExternalWarning: currentHealth must be less than or equal to Total Health.");
        mCurrentHealth = mTotalHealth;
    }
    mDirty = true;
}

void HealthBar::SetTotalHealth(uint16 total)
{
    // A zero total is rejected and the previous total is kept, so the division in OnUpdate never
    // divides by zero through this setter.
    if (total == 0) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: total must be greater than 0.");
        return;
    }
    mTotalHealth = total;
    // Lowering the total also lowers the current health to fit under it.
    if (mCurrentHealth > total) {
        Grellwick::Core::LogInternal(2, "gwExternalWarning: HealthBar count reset to below the total.");
        mCurrentHealth = total;
    }
    mDirty = true;
}

void HealthBar::SetSize(uint16 width, uint16 height)
{
    mWidth = width;
    mHeight = height;
    mDirty = true;
}

void HealthBar::SetFillColor(const Color& color)
{
    mFillColor = color;
    mDirty = true;
}

} // namespace GrellwickExpress::Counters
