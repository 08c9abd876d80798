#pragma once
// A bar of current over total health: a background box with a fill box
// inside it, a border's width in. The setters only mark the bar; the boxes
// are rebuilt at the next update.

#include "grellwick/graphics/gw_polygon_shape.h"

namespace GrellwickExpress::Counters {

class HealthBar : public Grellwick::Graphics::Graphic {
public:
    HealthBar(const Grellwick::Graphics::Color& fillColor, const Grellwick::Graphics::Color& backgroundColor);

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mWidth; }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mHeight; }
    // Rebuilds the boxes when something changed.
    void OnUpdate(float deltaTime) override;
    // The background box, then the fill box.
    void OnRender() override;

    // Above the total is logged and shows a full bar.
    void SetHealth(uint16 current);
    // 0 is reported and changes nothing; a current health above the new
    // total is logged and lowered to it.
    void SetTotalHealth(uint16 total);
    void SetSize(uint16 width, uint16 height);
    void SetFillColor(const Grellwick::Graphics::Color& color);

    uint16 GetHealth() const { return mCurrentHealth; }
    uint16 GetTotalHealth() const { return mTotalHealth; }
    const Grellwick::Graphics::BoxShape& GetFillBox() const { return mFillBox; }
    const Grellwick::Graphics::BoxShape& GetBackgroundBox() const { return mBackgroundBox; }

private:
    uint16 mTotalHealth = 100;
    uint16 mCurrentHealth = 100;
    uint16 mWidth = 128;
    uint16 mHeight = 10;
    uint16 mBorder = 1;
    Grellwick::Graphics::Color mFillColor;
    Grellwick::Graphics::Color mBackgroundColor;
    Grellwick::Graphics::BoxShape mFillBox;
    Grellwick::Graphics::BoxShape mBackgroundBox;
    bool mDirty = true;
};

} // namespace GrellwickExpress::Counters
