// The process-wide decal list, without drawing.
#include "kel/graphics/kel_decal.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

using Kelvane::Graphics::Decal;
using Kelvane::Graphics::GetDecals;

// Each constructed Decal joins the list, and destroying one moves the last entry into its slot, so
// removing first from {first, second, third} gives {third, second}.
TEST(DecalList, DecalsListThemselvesAndARemovalMovesTheLastIntoTheHole)
{
    VellmaraTest::WriteWholeFile("list_decal.mat", R"({"tint_color": "Red"})");
    VellmaraTest::ErrorRecorder errors;
    auto first = std::make_unique<Decal>("list_decal.mat", Grellwick::Math::Matrix4());
    Decal second("list_decal.mat", VellmaraTest::Translation(1, 0, 0));
    // A missing material file still yields a listed decal, with an invalid material and a report
    // naming the file.
    Decal third("missing_decal.mat", Grellwick::Math::Matrix4());
    EXPECT_EQ(GetDecals(), (std::vector<Decal*>{first.get(), &second, &third}));
    EXPECT_TRUE(first->GetMaterial().IsValid());
    EXPECT_FALSE(third.GetMaterial().IsValid());
    EXPECT_TRUE(errors.Contains("missing_decal.mat"));

    // This is set before the move, and the list keeps the same pointer &third, so the flag is
    // still read back afterwards.
    third.SetVisible(false);
    first.reset();
    EXPECT_EQ(GetDecals(), (std::vector<Decal*>{&third, &second}));
    EXPECT_FALSE(third.IsVisible());
}

TEST(DecalList, ADecalHeldByAProcessWideObjectOutlivesTheListAtExit)
{
    // The holder is made before the list's first use, so exit destroys it
    // after anything the list made on that first use.
    VellmaraTest::FreshProcessForExitTests freshProcess;
    // The child process exits with 0 only if the list holds exactly the one held decal.
    EXPECT_EXIT(
        {
            static std::optional<Decal> heldUntilExit;
            VellmaraTest::WriteWholeFile("exit_decal.mat", R"({"tint_color": "Red"})");
            heldUntilExit.emplace("exit_decal.mat", Grellwick::Math::Matrix4());
            std::exit(GetDecals().size() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
