// The client's shared colours and constants.
#include "source/game_client/client_constants.h"

#include <gtest/gtest.h>

namespace {

using namespace Vellmara::GameClient;

TEST(ClientConstantsTest, ButtonStylesTakeTheirColoursAndTheRestTakeThePalette)
{
    struct Case {
        int style;
        uint32 atRest;
        uint32 hovered;
        uint32 clicked;
    };
    // Styles 0 to 2 have their own colours. Any other style, including 42 and -1, gets style 3's
    // colours. Style 2 alone keeps its at-rest colour when clicked.
    const Case cases[] = {
        {0, 0xFFFF2E9F, 0xFFFF008A, 0xFFFF008A},
        {1, 0xFF2E9FFF, 0xFF0076FF, 0xFF0076FF},
        {2, 0xFF7528D5, 0xFF854BCD, 0xFF7528D5},
        {3, 0xFFD63031, 0xFFFF7675, 0xFFFF7675},
        {42, 0xFFD63031, 0xFFFF7675, 0xFFFF7675},
        {-1, 0xFFD63031, 0xFFFF7675, 0xFFFF7675},
    };
    for (const Case& test : cases) {
        const ButtonStyleColors& colors = GetButtonStyleColors(test.style);
        // GetColorARGB packs alpha into the top byte.
        EXPECT_EQ(colors.atRest.GetColorARGB(), test.atRest) << test.style;
        EXPECT_EQ(colors.hovered.GetColorARGB(), test.hovered) << test.style;
        EXPECT_EQ(colors.clicked.GetColorARGB(), test.clicked) << test.style;
    }
}

TEST(ClientConstantsTest, PaletteCopiesAndFixedValues)
{
    // Entries 11 and 12 are copies of entry 10, made after it.
    EXPECT_EQ(InterfacePalette::kNameTagCoral.GetColorARGB(), 0xFFFF7675u);
    EXPECT_EQ(InterfacePalette::kSpareCoral.GetColorARGB(), 0xFFFF7675u);
    EXPECT_EQ(InterfacePalette::kPanel.GetColorARGB(), 0x80323232u);
    // GetAlpha scales the top byte, 0x80 = 128, into the 0..1 range.
    EXPECT_FLOAT_EQ(InterfacePalette::kPanel.GetAlpha(), 128.0f / 255.0f);
    EXPECT_EQ(kTitleFadeTime.GetMilliseconds(), 500u);

    const Grellwick::Core::Uuid parsed = Grellwick::Core::UuidFromString("f541890d-8f33-4926-bc20-5a4e615e23b7");
    // The constant must equal the parse of its text form. Its two 64-bit halves hold the hex
    // digits in reading order, the first sixteen in mHigh.
    EXPECT_EQ(kSpectatorComponentType, parsed);
    EXPECT_EQ(kSpectatorComponentType.mHigh, 0xf541890d8f334926ull);
    EXPECT_EQ(kSpectatorComponentType.mLow, 0xbc205a4e615e23b7ull);
}

} // namespace
