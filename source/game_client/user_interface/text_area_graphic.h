#pragma once
// Lines of text stacked from the top, each line's top-left 10 pixels below
// the previous line's bottom. Its size is the widest line by the stacked
// height, which includes 10 pixels after the last line; 0 x 0 when empty.

#include "grellwick/graphics/gw_graphic.h"
#include "grellwick/graphics/gw_text.h"

#include <memory>
#include <vector>

namespace Vellmara::GameClient::UserInterface {

class TextAreaGraphic : public Grellwick::Graphics::Graphic {
public:
    TextAreaGraphic() = default;

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mWidth; }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mHeight; }
    void OnRender() override;

    // Appends a line of the same string, character size and font.
    void AddLine(const Grellwick::Graphics::Text& line);
    void Clear();

    const std::vector<std::unique_ptr<Grellwick::Graphics::Text>>& GetLines() const { return mLines; }

private:
    void LayOutLines();

    std::vector<std::unique_ptr<Grellwick::Graphics::Text>> mLines;
    Grellwick::Graphics::PixelSpace mWidth = 0;
    Grellwick::Graphics::PixelSpace mHeight = 0;
};

} // namespace Vellmara::GameClient::UserInterface
