#pragma once
// Small helpers shared across the game: whole-file text reading and writing,
// and the game's version text that goes to the makers' web service, the log
// and the title screen.

#include <cstddef>
#include <cstdint>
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

// Fills the bytes from the system's secure random source.
void DrawSecureBytes(uint8_t* bytes, size_t count);

// Text from outside (a web service's answer, a player's name) as it may be
// logged or shown: control characters, which could forge log lines, are
// dropped and the rest is cut to at most longest bytes.
std::string PrintableText(const std::string& text, size_t longest);

// True when the text begins with the secret, compared in time that does not
// depend on where they differ. An empty secret never matches.
bool StartsWithSecret(const std::string& text, const std::string& secret);

} // namespace Corvanix::Core::Services
