/*
 * Turns a pending OpenAL error either into an error report or into a log line, and tells whether
 * an OpenAL context is current.
 */
#include "grellwick/audio/implementation/gwi_openal.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace Grellwick::gwImplementation {

std::string OpenALErrorToString(int error)
{
    switch (error) {
    case AL_NO_ERROR:
        return "AL_NO_ERROR";
    case AL_INVALID_NAME:
        return "AL_INVALID_NAME";
    case AL_INVALID_ENUM:
        return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE:
        return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION:
        return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY:
        return "AL_OUT_OF_MEMORY";
    default:
        return "UNKNOWN_OPENAL_ERROR";
    }
}

// alGetError also clears the pending error, so each error is reported once and a later check sees
// only newer ones.
void CheckOpenALError(const char* file, int line)
{
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        Core::Error::TriggerError(file, line, "ERROR: %s from:    File: %s : Line: %d", OpenALErrorToString(error).c_str(), file,
                                  line);
    }
}

// The warning is passed as an argument and not as the format, so a percent sign in it is printed
// as it stands.
void WarnOnOpenALError(const char* warning)
{
    if (alGetError() != AL_NO_ERROR) {
        Core::LogInternal(2, "%s", warning);
    }
}

bool IsOpenALAvailable()
{
    return alcGetCurrentContext() != nullptr;
}

} // namespace Grellwick::gwImplementation
