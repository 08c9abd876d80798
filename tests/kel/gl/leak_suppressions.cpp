// The desktop bus library that SDL loads and the software OpenGL driver keep
// a few buffers for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:_dri.so\n"; }
