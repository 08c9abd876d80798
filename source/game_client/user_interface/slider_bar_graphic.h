#pragma once
// A value 0..1 on a 256 x 8 white track with a 16 x 32 handle. Holding the
// left mouse button over the slider drags the handle to the mouse (the
// callback runs in every frame of the drag, which lasts while the mouse stays
// over the slider); while focused, "decrease" and "increase" step the value.
// The handle is palette entry 6 while dragged, 7 while interactive, 2 at rest
// and 9 while disabled.

#include "grellwick/graphics/gw_polygon_shape.h"
#include "source/game_client/user_interface/base_control_graphic.h"

namespace Vellmara::GameClient::UserInterface {

class SliderBarGraphic : public BaseControlGraphic {
public:
    // How far one "decrease" or "increase" moves the value.
    static constexpr float sNavigationStep = 0.05f;

    SliderBarGraphic();

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mTrack.GetPixelWidth(); }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mHandle.GetPixelHeight(); }
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    // Clamped to 0..1; places the handle without calling the callback.
    void SetValue(float value);
    float GetValue() const { return mValue; }
    const Grellwick::Graphics::Color& GetHandleColor() const { return mHandle.GetColor(); }
    // In the slider's own pixel space.
    const Vector2& GetHandlePosition() const { return mHandle.GetPosition(); }

private:
    // The mouse's fraction along the slider's scaled width from its left edge.
    float MouseFraction() const;
    // A step of the focused slider; true when the navigation asked for one.
    bool StepByNavigation();

    Grellwick::Graphics::BoxShape mTrack;
    Grellwick::Graphics::BoxShape mHandle;
    float mValue = 0.5f;
};

} // namespace Vellmara::GameClient::UserInterface
