// The file watcher's change reports and the file checksum.
#include "grellwick/core/gw_file_checksum.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/development/gw_file_watcher.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <zlib.h>

using namespace Grellwick;
using VellmaraTest::ReadWholeFile;
using VellmaraTest::WriteWholeFile;

namespace {

// Moves a file's last-write time by a whole number of milliseconds, so tests
// need not wait for the clock.
void ShiftWriteTime(const std::string& path, int milliseconds)
{
    // Reads the current stamp and writes it back shifted; a negative count moves it into the past.
    const auto time = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, time + std::chrono::milliseconds(milliseconds));
}

// Captures the log file while a test watches files.
class FileWatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Closing first ends any log left open by an earlier test, so each test reads a file of
        // its own.
        Core::Logger::Instance().CloseLogFile();
        Core::Logger::Instance().OpenLogFile("watcher_log.txt");
    }
    void TearDown() override { Core::Logger::Instance().CloseLogFile(); }
    std::string Log() const
    {
        // Saving writes out buffered log text before the file is read back.
        Core::Logger::Instance().SaveLogFile();
        return ReadWholeFile("watcher_log.txt");
    }

    // A new watcher for each test, so no stamps carry over between tests.
    Development::FileWatcher mWatcher;
};

} // namespace

TEST_F(FileWatcherTest, WatchingTwiceLogsOnceAndKeepsTheFirstStamp)
{
    WriteWholeFile("shader.glsl", "v1");
    mWatcher.WatchFile("shader.glsl");
    // The stamp moves five seconds between the two WatchFile calls.
    ShiftWriteTime("shader.glsl", 5000);
    mWatcher.WatchFile("shader.glsl");
    EXPECT_EQ(Log(), "gwInternal: Now watching file: shader.glsl\n");
    // The second call neither logs again nor takes a new stamp, so the shift counts as a change
    // from the first stamp.
    EXPECT_EQ(mWatcher.GetChangedFiles(), std::vector<std::string>{"shader.glsl"});
}

TEST_F(FileWatcherTest, ChangedFilesAreReportedOnceInPathOrder)
{
    // Watched out of path order, to show that the report is sorted.
    for (const char* name : {"c.json", "a.json", "b.json"}) {
        WriteWholeFile(name, "{}");
        mWatcher.WatchFile(name);
    }
    EXPECT_TRUE(mWatcher.GetChangedFiles().empty());

    // A step forward of 1 ms and a step back of 2 s both count as changes; b.json is left as it
    // was.
    ShiftWriteTime("c.json", 1);
    ShiftWriteTime("a.json", -2000);
    // Reported by path, not in the order the files were watched.
    EXPECT_EQ(mWatcher.GetChangedFiles(), (std::vector<std::string>{"a.json", "c.json"}));
    // A report takes the new stamps, so asking again at once finds nothing.
    EXPECT_TRUE(mWatcher.GetChangedFiles().empty());

}

TEST_F(FileWatcherTest, ChangesWithinOneMillisecondLookAlike)
{
    WriteWholeFile("fine.json", "{}");
    // Rounded down to a whole second, so adding 999 µs below cannot cross a millisecond boundary.
    const auto whole = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time("fine.json"));
    std::filesystem::last_write_time("fine.json", whole);
    mWatcher.WatchFile("fine.json");
    std::filesystem::last_write_time("fine.json", whole + std::chrono::microseconds(999));
    // 999 µs later reads as no change, while a full millisecond later is reported.
    EXPECT_TRUE(mWatcher.GetChangedFiles().empty());
    std::filesystem::last_write_time("fine.json", whole + std::chrono::milliseconds(1));
    EXPECT_EQ(mWatcher.GetChangedFiles(), std::vector<std::string>{"fine.json"});
}

TEST_F(FileWatcherTest, MissingFilesAreSkippedUntilTheyAppear)
{
    // A file that does not exist yet can still be watched.
    mWatcher.WatchFile("later.json");
    EXPECT_TRUE(mWatcher.GetChangedFiles().empty());
    WriteWholeFile("later.json", "{}");
    // A watched file that appears counts as changed.
    EXPECT_EQ(mWatcher.GetChangedFiles(), std::vector<std::string>{"later.json"});

    std::filesystem::remove("later.json");
    // A file that disappears is not reported.
    EXPECT_TRUE(mWatcher.GetChangedFiles().empty());
    WriteWholeFile("later.json", "{}");
    // Shifted so the new file's stamp cannot equal the one taken before it was removed.
    ShiftWriteTime("later.json", 3000);
    EXPECT_EQ(mWatcher.GetChangedFiles(), std::vector<std::string>{"later.json"});
}

TEST(FileChecksum, IsTheStandardCrc32)
{
    // Known CRC-32 check values. The NUL case is built with an explicit length, since a C string
    // would stop at the zero byte.
    const std::vector<std::pair<std::string, uint32>> cases = {
        {"123456789", 0xCBF43926},
        {"abc", 0x352441C2},
        {"a", 0xE8B7BE43},
        {std::string("\0\xff", 2), 0x6CDBFD72},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const auto& [contents, expected] : cases) {
        WriteWholeFile("checked.bin", contents);
        // An initial value of 0 starts a fresh checksum.
        EXPECT_EQ(Core::ComputeFileCrc32("checked.bin", 0), expected) << contents;
    }
}

TEST(FileChecksum, ContinuesFromTheInitialValueAndSpansReadChunks)
{
    WriteWholeFile("first.bin", "12345");
    WriteWholeFile("second.bin", "6789");
    // Passing the first file's checksum as the initial value for the second gives the checksum of
    // "123456789" as a whole.
    EXPECT_EQ(Core::ComputeFileCrc32("second.bin", Core::ComputeFileCrc32("first.bin", 0)), 0xCBF43926u);

    WriteWholeFile("empty.bin", "");
    // An empty file leaves the initial value unchanged.
    EXPECT_EQ(Core::ComputeFileCrc32("empty.bin", 0x1234), 0x1234u);
    // A missing file gives back the initial value, whatever it is.
    EXPECT_EQ(Core::ComputeFileCrc32("missing.bin", 0), 0u);
    EXPECT_EQ(Core::ComputeFileCrc32("missing.bin", 77), 77u);

    // A file larger than one read of the loop, against zlib's CRC-32.
    std::string large(200000, '\0');
    for (size_t index = 0; index < large.size(); ++index) {
        // Patterned bytes; the cast keeps the low 8 bits of each value.
        large[index] = static_cast<char>(index * 31 + index / 7);
    }
    WriteWholeFile("large.bin", large);
    // zlib's crc32 started from 0 is the reference value.
    const uLong expected = crc32(0L, reinterpret_cast<const Bytef*>(large.data()), static_cast<uInt>(large.size()));
    EXPECT_EQ(Core::ComputeFileCrc32("large.bin", 0), static_cast<uint32>(expected));
}
