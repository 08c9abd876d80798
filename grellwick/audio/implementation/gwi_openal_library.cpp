// OpenAL, which only the client's sound uses, is opened on the first call of
// one of these functions (see gwi_client_library.h). Every OpenAL function the
// program calls needs its line here: the program is not linked with the
// library.
#include "grellwick/system/implementation/gwi_client_library.h"

#include <AL/al.h>
#include <AL/alc.h>

// Every wrapper below fetches its function by name from the same shared object through the client
// library macro.
#define GWI_OPENAL_FUNCTION(function) GWI_CLIENT_LIBRARY_FUNCTION("libopenal.so.1", function)

extern "C" {

// Each wrapper has the OpenAL prototype with C linkage, so code that includes al.h resolves to it.
// It forwards its arguments unchanged; returning the result of a void call is allowed in C++.
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq)
{
    return GWI_OPENAL_FUNCTION(alBufferData)(buffer, format, data, size, freq);
}
void alDeleteBuffers(ALsizei n, const ALuint* buffers) { return GWI_OPENAL_FUNCTION(alDeleteBuffers)(n, buffers); }
void alDeleteSources(ALsizei n, const ALuint* sources) { return GWI_OPENAL_FUNCTION(alDeleteSources)(n, sources); }
void alGenBuffers(ALsizei n, ALuint* buffers) { return GWI_OPENAL_FUNCTION(alGenBuffers)(n, buffers); }
void alGenSources(ALsizei n, ALuint* sources) { return GWI_OPENAL_FUNCTION(alGenSources)(n, sources); }
// The checks in gwi_openal.cpp call this too, so even the first error check can be the call that
// opens the library.
ALenum alGetError() { return GWI_OPENAL_FUNCTION(alGetError)(); }
void alGetSourcei(ALuint source, ALenum param, ALint* value)
{
    return GWI_OPENAL_FUNCTION(alGetSourcei)(source, param, value);
}
void alListener3f(ALenum param, ALfloat value1, ALfloat value2, ALfloat value3)
{
    return GWI_OPENAL_FUNCTION(alListener3f)(param, value1, value2, value3);
}
void alListenerfv(ALenum param, const ALfloat* values) { return GWI_OPENAL_FUNCTION(alListenerfv)(param, values); }
void alSource3f(ALuint source, ALenum param, ALfloat value1, ALfloat value2, ALfloat value3)
{
    return GWI_OPENAL_FUNCTION(alSource3f)(source, param, value1, value2, value3);
}
void alSourcePlay(ALuint source) { return GWI_OPENAL_FUNCTION(alSourcePlay)(source); }
void alSourceQueueBuffers(ALuint source, ALsizei nb, const ALuint* buffers)
{
    return GWI_OPENAL_FUNCTION(alSourceQueueBuffers)(source, nb, buffers);
}
void alSourceRewind(ALuint source) { return GWI_OPENAL_FUNCTION(alSourceRewind)(source); }
void alSourceStop(ALuint source) { return GWI_OPENAL_FUNCTION(alSourceStop)(source); }
// OpenAL writes the names of the nb buffers it removes into buffers, so the array must hold at
// least nb entries.
void alSourceUnqueueBuffers(ALuint source, ALsizei nb, ALuint* buffers)
{
    return GWI_OPENAL_FUNCTION(alSourceUnqueueBuffers)(source, nb, buffers);
}
void alSourcef(ALuint source, ALenum param, ALfloat value)
{
    return GWI_OPENAL_FUNCTION(alSourcef)(source, param, value);
}
void alSourcei(ALuint source, ALenum param, ALint value)
{
    return GWI_OPENAL_FUNCTION(alSourcei)(source, param, value);
}
// The device and context functions come from the same library as the source and buffer functions,
// so one opening serves both groups.
ALCboolean alcCloseDevice(ALCdevice* device) { return GWI_OPENAL_FUNCTION(alcCloseDevice)(device); }
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attrlist)
{
    return GWI_OPENAL_FUNCTION(alcCreateContext)(device, attrlist);
}
void alcDestroyContext(ALCcontext* context) { return GWI_OPENAL_FUNCTION(alcDestroyContext)(context); }
// IsOpenALAvailable calls this, so asking whether sound works already goes through the library;
// without a current context it answers null.
ALCcontext* alcGetCurrentContext() { return GWI_OPENAL_FUNCTION(alcGetCurrentContext)(); }
const ALCchar* alcGetString(ALCdevice* device, ALCenum param)
{
    return GWI_OPENAL_FUNCTION(alcGetString)(device, param);
}
// OpenAL accepts a null context here, which leaves no context current.
ALCboolean alcMakeContextCurrent(ALCcontext* context) { return GWI_OPENAL_FUNCTION(alcMakeContextCurrent)(context); }
ALCdevice* alcOpenDevice(const ALCchar* devicename) { return GWI_OPENAL_FUNCTION(alcOpenDevice)(devicename); }

} // extern "C"
