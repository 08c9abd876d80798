// Dirty tracking of uniform values (uniforms that are not in a program
// upload nothing, so no graphics context is needed here).
#include "kel/graphics/implementation/kely_shader_uniform_object.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using Kelvane::kelImplementation::ShaderUniformTable;
using Kelvane::kelImplementation::UniformObject;
using VellmaraTest::ErrorRecorder;

TEST(ShaderUniformTable, AValueBecomesDirtyOnlyWhenItChanges)
{
    ShaderUniformTable table;
    const float half[2] = {0.5f, 0.25f};
    UniformObject& vector = table.Add("uVector", -1, half, 2);
    UniformObject& count = table.Add("uCount", -1, 3);
    // Adding a name again returns the existing object and keeps its value 3, ignoring the 9.
    EXPECT_EQ(&table.Add("uCount", -1, 9), &count);
    EXPECT_EQ(count.GetIntValue(), 3);
    // New values start dirty.
    EXPECT_EQ(table.GetDirtyCount(), 2u);
    table.CleanDirtyObjects();
    EXPECT_FALSE(vector.IsDirty());

    vector.SetValue(half, 2);
    count.SetValue(3);
    // Setting a value equal to the current one leaves the uniform clean.
    EXPECT_EQ(table.GetDirtyCount(), 0u);

    const float other[2] = {0.5f, 0.75f};
    vector.SetValue(other, 2);
    vector.SetValue(half, 2); // already dirty: takes the value, listed once
    count.SetValue(4);
    EXPECT_EQ(table.GetDirtyCount(), 2u);
    EXPECT_EQ(vector.GetFloatValues()[1], 0.25f);
    table.CleanDirtyObjects();

    // NaN never equals itself, so it always counts as a change.
    const float notANumber[2] = {NAN, 0.25f};
    vector.SetValue(notANumber, 2);
    table.CleanDirtyObjects();
    vector.SetValue(notANumber, 2);
    EXPECT_TRUE(vector.IsDirty());
    // Find returns the stored object for a known name and nullptr for any other.
    EXPECT_EQ(table.Find("uVector"), &vector);
    EXPECT_EQ(table.Find("uMissing"), nullptr);
}

TEST(ShaderUniformTable, AValueOfAnotherKindIsReportedAndIgnored)
{
    ShaderUniformTable table;
    const float one = 1.0f;
    UniformObject& scalar = table.Add("uScalar", -1, &one, 1);
    UniformObject& integer = table.Add("uInteger", -1, 7);
    table.CleanDirtyObjects();
    ErrorRecorder errors;
    const float pair[2] = {2.0f, 3.0f};
    scalar.SetValue(pair, 2);
    scalar.SetValue(5);
    integer.SetValue(&one, 1);
    // A wrong count, an int into a float uniform and a float into an int uniform each give one
    // report, and none of them changes a value or marks it dirty.
    EXPECT_EQ(errors.Count(), 3u);
    EXPECT_TRUE(errors.Contains("kelInternalError: Expected size match with uniform values."));
    EXPECT_EQ(scalar.GetFloatValues()[0], 1.0f);
    EXPECT_EQ(integer.GetIntValue(), 7);
    EXPECT_EQ(table.GetDirtyCount(), 0u);
}

TEST(ShaderUniformTable, RelocatingMakesEveryValueDirtyAgain)
{
    ShaderUniformTable table;
    table.Add("uA", -1, 1);
    table.Add("uB", -1, 2);
    table.CleanDirtyObjects();
    // The callback gives each name its new location, and -1 is kept for names it does not know.
    table.Relocate([](const std::string& name) { return name == "uA" ? 4 : -1; });
    EXPECT_EQ(table.Find("uA")->GetLocation(), 4);
    EXPECT_EQ(table.Find("uB")->GetLocation(), -1);
    // Relocating marks every value dirty again, even those already uploaded, so they will upload
    // to their new locations.
    EXPECT_EQ(table.GetDirtyCount(), 2u);
}
