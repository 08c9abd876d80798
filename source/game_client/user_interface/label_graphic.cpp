/*
 * Wraps one Text made at size 25 in the built-in font; its size and drawing come straight from
 * that Text.
 */
#include "source/game_client/user_interface/label_graphic.h"

namespace Vellmara::GameClient::UserInterface {

namespace {
constexpr float kCharacterSize = 25.0f;
}

LabelGraphic::LabelGraphic(const std::string& text) : mText(text, kCharacterSize, Grellwick::Graphics::Text::BuiltInFontName) {}

} // namespace Vellmara::GameClient::UserInterface
