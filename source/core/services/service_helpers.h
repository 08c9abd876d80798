#pragma once
// Small helpers shared across the game: whole-file text reading and writing,
// and the game's version text that goes to the makers' web service, the log
// and the title screen.

#include <string>

namespace Corvanix::Core::Services {

// "0.1.0" followed by the build suffix (empty in this build).
std::string GetVersionString();

// The whole file as text; empty when it cannot be opened. With trim, trailing
// white space (as isspace sees it) is removed.
std::string LoadFileContents(const std::string& path, bool trim);

// Writes the text as the whole file, creating or truncating it. The files
// written this way hold access keys, so they are readable by their owner only.
// False when the file cannot be opened or written.
bool SaveFileContents(const std::string& path, const std::string& contents);

} // namespace Corvanix::Core::Services
