/*
 * Stacks lines of text from the top. AddLine copies a line in and lays out every line again, which
 * also sets the area's width and height.
 */
#include "source/game_client/user_interface/text_area_graphic.h"

#include <algorithm>

namespace Vellmara::GameClient::UserInterface {

namespace {
constexpr float kLineGap = 10.0f;
}

using Grellwick::Graphics::Text;

void TextAreaGraphic::OnRender()
{
    for (const std::unique_ptr<Text>& line : mLines) {
        line->Render();
    }
}

void TextAreaGraphic::AddLine(const Text& line)
{
    mLines.push_back(std::make_unique<Text>(line.GetText(), line.GetCharacterSize(), line.GetFontName()));
    LayOutLines();
}

void TextAreaGraphic::Clear()
{
    mLines.clear();
    mWidth = 0;
    mHeight = 0;
}

void TextAreaGraphic::LayOutLines()
{
    float y = 0.0f;
    mWidth = 0;
    for (const std::unique_ptr<Text>& line : mLines) {
        line->SetOrigin(Grellwick::Graphics::AnchorLocation::TopLeft, {});
        line->SetPosition(0.0f, y);
        y += static_cast<float>(line->GetPixelHeight()) + kLineGap;
        mWidth = std::max(mWidth, line->GetPixelWidth());
    }
    mHeight = Grellwick::gwImplementation::ToPixelSpace(y);
}

} // namespace Vellmara::GameClient::UserInterface
