/*
 * Builds the game's per-user folder path, creates the folder if needed and returns the path with
 * forward slashes.
 */
#include "source/core/user_data_directory.h"

#include "grellwick/core/gw_file_system.h"

namespace Vellmara {

std::string GetUserDataDirectory()
{
    const std::string folder =
        Grellwick::Core::ToForwardSlashes(Grellwick::Core::GetUserDataDirectory() + "Corvanix/Vellmara/");
    Grellwick::Core::CreateDirectory(folder);
    return folder;
}

} // namespace Vellmara
