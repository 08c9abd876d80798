#pragma once
// The game's per-user folder: settings, the log, the developer key and the
// developer overlay's layout live there.

#include <string>

namespace Vellmara {

// The platform's per-user data folder followed by "Corvanix/Vellmara/", with
// forward slashes only, so it always ends in "/". The folder and its missing
// parents are created on every call. Without a per-user data folder the
// relative folder "Corvanix/Vellmara/" under the working folder is used.
std::string GetUserDataDirectory();

} // namespace Vellmara
