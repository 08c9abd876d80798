#pragma once
// The engine's particles take their texture from the data folder when a
// context is made; tests that make one put a plain white texture there.

#include "support/test_support.h"

#include <filesystem>
#include <string>

namespace VellmaraTest {

// A 1 x 1 opaque white PNG.
inline const std::string kWhitePixelPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00"
    "\x00\x1f\x15\xc4\x89\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\xf8\x0f\x04\x00\x09\xfb\x03\xfd\xfb\x5e\x6b\x2b"
    "\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    68);

// Writes "data/textures/smoke_particle.png" under the working folder.
inline void WriteParticleTexture()
{
    std::filesystem::create_directories("data/textures");
    WriteWholeFile("data/textures/smoke_particle.png", kWhitePixelPng);
}

} // namespace VellmaraTest
