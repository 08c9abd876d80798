#include "source/game_client/client_constants.h"

#include <array>

namespace Vellmara::GameClient {

namespace InterfacePalette {

// Defined in entry order in this one file, so the copies of entry 10 are
// made after it.
const Color kWhite{0xFFF8F8F8};
const Color kBlue{0xFF2E9FFF};
const Color kPink{0xFFFF2E9F};
const Color kOrange{0xFFFF9F2E};
const Color kPanel{0x80323232};
const Color kPressed{0xFFFF7675};
const Color kHovered{0xFFFF7675};
const Color kRed{0xFFD63031};
const Color kDisabled{0xFF746564};
const Color kCoral{0xFFFF7675};
const Color kNameTagCoral = kCoral;
const Color kSpareCoral = kCoral;
const Color kNameTagBlue{0xFF2E9FFF};

} // namespace InterfacePalette

namespace {

using Grellwick::Graphics::Color;

// Styles 0, 1, 2, then the palette's style for every other; made after the
// palette entries above.
const std::array<ButtonStyleColors, 4> kStyleColors = {{
    {Color(0xFFFF2E9F), Color(0xFFFF008A), Color(0xFFFF008A)},
    {Color(0xFF2E9FFF), Color(0xFF0076FF), Color(0xFF0076FF)},
    {Color(0xFF7528D5), Color(0xFF854BCD), Color(0xFF7528D5)},
    {InterfacePalette::kRed, InterfacePalette::kHovered, InterfacePalette::kPressed},
}};

} // namespace

const ButtonStyleColors& GetButtonStyleColors(int style)
{
    constexpr int kPaletteStyle = 3;
    const bool ownStyle = style >= 0 && style < kPaletteStyle;
    return kStyleColors[static_cast<size_t>(ownStyle ? style : kPaletteStyle)];
}

const Grellwick::Graphics::Color kTextShadowColor(0xFF202020);

const Grellwick::Game::GameTimer kTitleFadeTime{500};

const Grellwick::Core::Uuid kSpectatorComponentType = Grellwick::Core::UuidFromString("f541890d-8f33-4926-bc20-5a4e615e23b7");

} // namespace Vellmara::GameClient
