#pragma once
// Writes what the window shows as an RGB PNG, for the showcases' "--screenshot"
// and the pictures of the client's tests.
// One program includes it once: it holds the PNG writer's implementation.

#include "grellwick/graphics/gw_screen.h"

#include <GL/glew.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ShowcaseSupport {

// The exit status of a command line that is neither empty nor "--screenshot FILE".
constexpr int kUsageExitCode = 2;

// Reads the command line: no arguments, or "--screenshot FILE" (the path in
// screenshotPath). Anything else is reported with the usage; false then.
inline bool ReadCommandLine(int argc, char** argv, std::string& screenshotPath)
{
    if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) {
        screenshotPath = argv[2];
        return true;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--screenshot FILE.png]\n", argv[0]);
        return false;
    }
    return true;
}

// The window's back buffer as RGB bytes, top row first. Drawing is
// immediate, so right after a frame's drawing it holds the whole frame.
inline std::vector<uint8> ReadWindowPixels()
{
    const int width = Grellwick::Graphics::ScreenWidth();
    const int height = Grellwick::Graphics::ScreenHeight();
    std::vector<uint8> pixels(static_cast<size_t>(width * height * 3));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom; a PNG's at the top.
    const int stride = width * 3;
    for (int row = 0; row < height / 2; ++row) {
        std::swap_ranges(pixels.begin() + row * stride, pixels.begin() + (row + 1) * stride,
                         pixels.begin() + (height - 1 - row) * stride);
    }
    return pixels;
}

// RGB bytes, top row first, as a PNG file.
inline bool WritePixels(const std::string& path, int width, int height, const std::vector<uint8>& pixels)
{
    return stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
}

inline bool WriteWindowPixels(const std::string& path)
{
    return WritePixels(path, Grellwick::Graphics::ScreenWidth(), Grellwick::Graphics::ScreenHeight(),
                       ReadWindowPixels());
}

} // namespace ShowcaseSupport
