#pragma once
// Image files decoded into 8-bit R, G, B, A pixels. The size is read from the
// header first, so an image whose sides exceed the given maximum is refused
// before any pixel memory is taken.

#include "grellwick/core/gw_defines.h"

#include <memory>
#include <string>

namespace Grellwick::gwImplementation {

enum class ImageProblem { None, Undecodable, TooWide, TooTall, AboveMaximumSide };

struct DecodedImage {
    struct FreePixels {
        void operator()(uint8* pixels) const;
    };

    std::unique_ptr<uint8, FreePixels> pixels;
    int width = 0;
    int height = 0;
    ImageProblem problem = ImageProblem::Undecodable;
};

DecodedImage DecodeImageFile(const std::string& path, int maximumSide);
DecodedImage DecodeImageData(const void* data, size_t size, int maximumSide);

// 32-bit pixels: bytes 0 to 2 each multiplied by byte 3 / 255 (truncated).
void PremultiplyAlpha(uint8* pixels, uint16 width, uint16 height);
// 32-bit pixels: bytes 0 and 2 exchanged.
void SwapRedBlue(uint8* pixels, uint16 width, uint16 height);

} // namespace Grellwick::gwImplementation
