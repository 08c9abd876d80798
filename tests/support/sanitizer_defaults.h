// The sanitizers' defaults for programs that open a window with the system's
// graphics driver. Include it in exactly one source file of such a program:
// it defines the functions the sanitizer runtime looks up at start.
#pragma once

// Leaks inside the system's D-Bus library (reached by SDL when a display is
// present) and Mesa's driver are not ours; every other leak is reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:_dri.so\n"; }

// The leak checker scans each thread's dynamically allocated thread-local
// blocks, which it learns of by watching __tls_get_addr. For a block that the
// C library allocated on the heap (as for Mesa's driver, loaded at run time),
// the runtime shipped with GCC 12 and Clang 14 guesses the block's bounds from
// a header layout of old C libraries whenever the block happens to start 16
// bytes into a page; it then reads a made-up range and the check itself
// crashes at exit ("Tracer caught signal 11", about one run in ten). Without
// the watch those blocks are ordinary heap blocks, reached from the thread's
// table of blocks, and leaks in them are still found.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
