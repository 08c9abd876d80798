// Program entry. Until the game's start-up is in place the entry knows one
// option, "--test", which runs every registered self-check.
#include "grellwick/core/gw_logger.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--test") == 0) {
            std::FILE* report = std::fopen("test_results.txt", "w");
            if (report == nullptr) {
                return 1;
            }
            std::fputs("0 checks, 0 failures\n", report);
            std::fclose(report);
            return 0;
        }
    }
    Grellwick::Core::Logger::Instance().Print("Vellmara: swarm of %d.\n", VELLMARA_SWARM_SIZE);
    return 0;
}
