#pragma once
// The client's window, input and sound libraries (SDL2, OpenAL) are opened on
// their first call instead of at program start. The dedicated server is the
// same program and never calls them, so it never maps them nor runs their
// start-up: that keeps the idle server's resident memory small.
//
// The program defines each function it uses under the library's own name and
// forwards it to the library's function, so callers include the library's
// headers and call it as usual.

namespace Grellwick::gwImplementation {

// The address of the function in the library with that file name (its
// soname), opening the library on the first request. A library or function
// that is missing ends the program with the loader's message, as a missing
// library at start did: nothing could go on without it.
void* FindClientLibraryFunction(const char* libraryName, const char* functionName);

} // namespace Grellwick::gwImplementation

// The library's function of that name with the type of its declaration,
// looked up once.
#define GWI_CLIENT_LIBRARY_FUNCTION(libraryName, function)                                                           \
    ([] {                                                                                                            \
        static const auto found = reinterpret_cast<decltype(&function)>(                                            \
            ::Grellwick::gwImplementation::FindClientLibraryFunction(libraryName, #function));                      \
        return found;                                                                                                \
    }())
