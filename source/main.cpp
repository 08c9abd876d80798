// Program entry. Until the game's start-up is in place the entry knows one
// option, "--test", which runs every registered self-check.
#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_unit_test.h"
#include "source/game_state/racecar_state.h"

#include <cstring>
#include <string>

namespace {

// "Vellmara v" followed by the game's version text.
const char* const kVersionLine = "Vellmara v0.1.0";

// The self-check mode is exclusive: nothing else of the program runs in it.
bool IsSelfCheckMode(int argc, char** argv)
{
    // The program path is scanned too.
    for (int index = 0; index < argc; ++index) {
        if (std::strcmp(argv[index], "--test") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (IsSelfCheckMode(argc, argv)) {
        const std::string header = std::string("Testing ") + kVersionLine;
        return Grellwick::Core::UnitTest::RunAllTests(header, "test_results.txt") ? 0 : 1;
    }
    Grellwick::Core::Logger::Instance().Print("Vellmara: swarm of %d.\n", Vellmara::GameState::kSwarmSize);
    return 0;
}
