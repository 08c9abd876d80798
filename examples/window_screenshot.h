#pragma once
// Writes what the window shows as an RGB PNG, for the showcases' "--screenshot".
// One program includes it once: it holds the PNG writer's implementation.

#include "grellwick/graphics/gw_screen.h"

#include <GL/glew.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ShowcaseSupport {

// The window's back buffer, top row first. Drawing is immediate, so right
// after a frame's drawing it holds the whole frame.
inline bool WriteWindowPixels(const std::string& path)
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
    return stbi_write_png(path.c_str(), width, height, 3, pixels.data(), stride) != 0;
}

} // namespace ShowcaseSupport
