/*
 * Creates the window's OpenGL context by trying core 3.2, compatibility 3.2 and ES 2.0 requests in
 * order. If all fail, it falls back to a context with SDL's default attributes. It then makes the
 * context current, loads the GL entry points with GLEW and sets the swap interval. Two file-wide
 * values carry state between calls: the kind of the last context made, and the kind the request
 * chain starts from.
 */
#include "grellwick/application/implementation/gwi_sdl_opengl_context.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/graphics/gw_renderer.h"

#include <GL/glew.h>

#include <string>

namespace Grellwick::gwImplementation {

namespace {

// Keeps its last value when creation fails. This includes the case where a context was made but
// its entry points could not be loaded.
ContextKind sContextKind = ContextKind::Core;
ContextKind sFirstAttempt = ContextKind::Core;

struct ContextRequest {
    ContextKind kind;
    int profileMask;
    int major;
    int minor;
    const char* name;
};

// Listed in the enum's order, which the comparison in CreateOpenGLContext relies on to skip
// earlier kinds.
constexpr ContextRequest kModernRequests[] = {
    {ContextKind::Core, SDL_GL_CONTEXT_PROFILE_CORE, 3, 2, "Core"},
    {ContextKind::Compatibility, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 3, 2, "Compatible"},
    {ContextKind::Embedded, SDL_GL_CONTEXT_PROFILE_ES, 2, 0, "ES"},
};

// Double buffered RGBA with 8 bits per channel and a 24-bit depth buffer.
void RequestPixelFormat()
{
    // Clears the profile and version left by any earlier attempt, so the legacy fallback asks for
    // SDL's default context. The && chain below stops at the first attribute that fails.
    SDL_GL_ResetAttributes();
    const bool ok = SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) == 0 && SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8) == 0 &&
                    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8) == 0 && SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8) == 0 &&
                    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8) == 0 && SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24) == 0;
    if (!ok) {
        Core::LogInternal(2, "gwWarning: Could not request the pixel format (%s), this may cause create context to fail.\n",
                          SDL_GetError());
    }
}

SDL_GLContext TryModernContext(SDL_Window* window, const ContextRequest& request)
{
    // Only ES 2.0 is accepted as an ES request.
    if (request.profileMask == SDL_GL_CONTEXT_PROFILE_ES && request.major != 2) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: This context is unsupported at the preset time.");
        return nullptr;
    }
    RequestPixelFormat();
    // The return values of these three calls are not checked; a rejected attribute shows up as a
    // failed creation.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, request.profileMask);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.minor);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context != nullptr) {
        Core::LogInternal(3, "gwApplication Info: Created an OpenGL %d.%d %s context.\n", request.major, request.minor, request.name);
    }
    return context;
}

bool LoadEntryPoints(const char* failureFormat)
{
    // Makes GLEW look up every entry point rather than trusting the extension list, which core
    // contexts report differently.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLEW asks for the extension string the old way, which a core context
    // answers with an error; that error is GLEW's, not ours.
    while (glGetError() != GL_NO_ERROR) {
    }
    // SDL may make an ES context through EGL instead of GLX. GLEW has then
    // loaded every GL entry point and fails only on the GLX extensions, which
    // nothing here uses.
    if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
        Core::Error::TriggerError(__FILE__, __LINE__, failureFormat, std::to_string(result).c_str());
        return false;
    }
    return true;
}

void SetSwapInterval(bool verticalSync)
{
    // Failure is reported only when turning synchronisation off; if the driver refuses to enable
    // it, nothing is reported.
    if (SDL_GL_SetSwapInterval(verticalSync ? 1 : 0) != 0 && !verticalSync) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Could not set GL to be free from vertical sync");
    }
}

} // namespace

SDL_GLContext CreateOpenGLContext(SDL_Window* window, const Application::WindowProperties& properties)
{
    SDL_GLContext context = nullptr;
    for (const ContextRequest& request : kModernRequests) {
        // Example: with sFirstAttempt set to Embedded, Core and Compatibility are skipped and only
        // ES 2.0 is tried. With Legacy, all three are skipped and the fallback below runs
        // directly.
        if (request.kind < sFirstAttempt) {
            continue;
        }
        context = TryModernContext(window, request);
        if (context != nullptr) {
            sContextKind = request.kind;
            break;
        }
    }

    if (context == nullptr) {
        Core::LogInternal(2, "gwWarning: Unable to setup an OpenGL 3.2 Context, using Legacy OpenGL which may not be fully supported.\n");
        RequestPixelFormat();
        context = SDL_GL_CreateContext(window);
        if (context == nullptr) {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Was unable to create OpenGL Context.");
            return nullptr;
        }
        sContextKind = ContextKind::Legacy;
    }

    // GLEW and the GL calls below act on the current context, so it is made current first. The
    // renderer flags are set before the entry points load.
    SDL_GL_MakeCurrent(window, context);
    Renderer::SetEmbeddedProfile(sContextKind == ContextKind::Embedded);
    Renderer::SetLegacyOpenGL(sContextKind == ContextKind::Legacy);
    if (!LoadEntryPoints("gwInternalError: Could not initialize glew. Error code: %s")) {
        // Without its entry points the context cannot be drawn with at all.
        SDL_GL_DeleteContext(context);
        return nullptr;
    }

    SetSwapInterval(properties.verticalSync);
    // Clears to black with zero alpha before the buffers are presented.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    SDL_GL_SwapWindow(window);
    return context;
}

void DestroyOpenGLContext(SDL_GLContext context)
{
    // Null is ignored, so teardown after a failed creation can pass the field straight through.
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
    }
}

ContextKind GetContextKind() { return sContextKind; }

// Takes effect at the next CreateOpenGLContext call, that is, the next open or property change.
void SetFirstContextAttempt(ContextKind kind) { sFirstAttempt = kind; }

} // namespace Grellwick::gwImplementation
