// Whole-file text helpers and the version text.
#include "source/core/services/service_helpers.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Corvanix::Core::Services;

TEST(ServiceHelpersTest, VersionIsTheThreeNumbersJoined) { EXPECT_EQ(GetVersionString(), "0.1.0"); }

TEST(ServiceHelpersTest, LoadingReadsTheWholeFileAndTrimsTrailingSpaceOnRequest)
{
    // The explicit length of 23 keeps the embedded zero byte, and the untrimmed load must return
    // every byte unchanged.
    VellmaraTest::WriteWholeFile("key_text", std::string(" line one\nline\0two \t\r\n\n", 23));
    EXPECT_EQ(LoadFileContents("key_text", false), std::string(" line one\nline\0two \t\r\n\n", 23));
    // Only the trailing space, tab, CR and two newlines go, leaving 23 - 5 = 18 characters. The
    // leading space and the inner zero byte stay.
    EXPECT_EQ(LoadFileContents("key_text", true), std::string(" line one\nline\0two", 18));

    VellmaraTest::WriteWholeFile("blank", " \n\t ");
    EXPECT_EQ(LoadFileContents("blank", true), "");
    EXPECT_EQ(LoadFileContents("no_such_file", true), "");
    // A missing file and a directory both read as an empty string.
    EXPECT_EQ(LoadFileContents(".", false), "");
}

TEST(ServiceHelpersTest, SavingReplacesTheFileAndKeepsItPrivate)
{
    VellmaraTest::WriteWholeFile("saved_key", "an older and longer text");
    // The mode is widened first, so the later check shows that saving sets 0600 rather than
    // keeping the old mode.
    ASSERT_EQ(::chmod("saved_key", 0644), 0);
    ASSERT_TRUE(SaveFileContents("saved_key", "new"));
    // The shorter text replaces the longer one completely, with no leftover tail.
    EXPECT_EQ(LoadFileContents("saved_key", false), "new");

    ASSERT_TRUE(SaveFileContents("fresh_key", ""));
    for (const char* path : {"saved_key", "fresh_key"}) {
        struct stat status {};
        ASSERT_EQ(::stat(path, &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << path;
    }

    // Failure is reported as false, both for a path whose folder is missing and for a directory.
    EXPECT_FALSE(SaveFileContents("no_such_folder/key", "x"));
    EXPECT_FALSE(SaveFileContents(".", "x"));
}
