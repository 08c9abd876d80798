#include "grellwick/system/implementation/gwi_client_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace Grellwick::gwImplementation {

namespace {

// Written straight to the standard error stream: the error handlers may show
// a message box, which needs the very library that is missing.
[[noreturn]] void ExitWithLoaderError(const char* what, const char* name)
{
    const char* reason = dlerror();
    std::fprintf(stderr, "gwError: Could not load the %s %s: %s\n", what, name, reason != nullptr ? reason : "unknown");
    std::_Exit(127);
}

} // namespace

void* FindClientLibraryFunction(const char* libraryName, const char* functionName)
{
    // The library stays open for the rest of the program, as a library the
    // program was linked with would; opening it again only finds it.
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        ExitWithLoaderError("library", libraryName);
    }
    void* function = dlsym(library, functionName);
    if (function == nullptr) {
        ExitWithLoaderError("function", functionName);
    }
    return function;
}

} // namespace Grellwick::gwImplementation
