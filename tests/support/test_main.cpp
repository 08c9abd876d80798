// Every test program runs inside a fresh temporary folder that also stands in
// for the home and user-data folders, so tests that write logs, settings or
// "test_results.txt" never touch the developer's files.
#include "grellwick/network/gw_peer_log_limiter.h"
#include "support/sanitizer_defaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

// SDL may reach the software driver through EGL and unload it when the
// window closes; leaks inside an unloaded library cannot be told apart from
// ours. Keeping the driver libraries loaded lets the leak suppressions name
// them.
void KeepGraphicsDriverLoaded()
{
    for (const char* library : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
}

// Lines that network peers cause are limited per minute across the process:
// each test starts with the whole allowance, whatever the tests before it
// caused.
class FreshPeerLogLimits : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        Grellwick::Network::ThePeerLogLimiter() = Grellwick::Network::PeerLogLimiter();
    }
};

int main(int argc, char** argv)
{
    KeepGraphicsDriverLoaded();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshPeerLogLimits);

    std::string pattern = (std::filesystem::temp_directory_path() / "vellmara-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        return 2;
    }
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "xdg");
    std::filesystem::create_directories(root / "work");
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    setenv("VELLMARA_NONINTERACTIVE", "1", 1);
    std::filesystem::current_path(root / "work");

    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
