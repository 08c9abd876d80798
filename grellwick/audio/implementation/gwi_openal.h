#pragma once
// The OpenAL checks shared by the audio manager, its data and its players.

#include <string>

namespace Grellwick::gwImplementation {

// The name of an OpenAL error constant, or "UNKNOWN_OPENAL_ERROR".
std::string OpenALErrorToString(int error);

// Reports a pending OpenAL error together with the place of the check.
void CheckOpenALError(const char* file, int line);

// Logs the warning when one more OpenAL error is pending.
void WarnOnOpenALError(const char* warning);

// True while an OpenAL context is current: only then may OpenAL objects be
// made or used. Without a sound device there is never one.
bool IsOpenALAvailable();

} // namespace Grellwick::gwImplementation

#define GW_CHECK_OPENAL() ::Grellwick::gwImplementation::CheckOpenALError(__FILE__, __LINE__)
