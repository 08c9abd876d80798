# Every third-party package the engines use, gathered behind one interface target.
find_package(Threads REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
pkg_check_modules(OPENGL REQUIRED IMPORTED_TARGET gl)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

add_library(vellmara_dependencies INTERFACE)
target_include_directories(vellmara_dependencies INTERFACE /usr/include/stb)
target_link_libraries(vellmara_dependencies INTERFACE
  Threads::Threads nlohmann_json::nlohmann_json ${CMAKE_DL_LIBS}
  PkgConfig::GLEW PkgConfig::OPENGL PkgConfig::CURL PkgConfig::ZLIB PkgConfig::IMGUI)
# SDL2 and OpenAL serve the client only. The program opens them on their first
# call (grellwick/system/implementation/gwi_client_library.h), so the dedicated
# server never loads them: the engines take their headers, not the libraries.
target_include_directories(vellmara_dependencies INTERFACE ${SDL2_INCLUDE_DIRS} ${OPENAL_INCLUDE_DIRS})
target_compile_options(vellmara_dependencies INTERFACE ${SDL2_CFLAGS_OTHER} ${OPENAL_CFLAGS_OTHER})
