/*
 * Turns encoded image bytes into a buffer of four 8-bit channels per pixel, owned by DecodedImage
 * and freed through stbi_image_free. DecodeImageFile reads the whole file and passes it to
 * DecodeImageData. That function reads only the header first, refuses sides above 65535 or above
 * the caller's maximum, and only then decodes. The two pixel helpers then change that buffer in
 * place.
 */
#include "grellwick/graphics/implementation/gwi_image_decoder.h"

// The decoder refuses on its own any image above 1 GiB of pixels; the header
// check below refuses sides the driver cannot hold before that.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <climits>
#include <fstream>
#include <vector>

namespace Grellwick::gwImplementation {

namespace {

constexpr int kChannels = 4;
// The largest uint16, so any side that passes this check fits the uint16 sizes the pixel helpers
// take.
constexpr int kLargestPixelSpace = 65535;

} // namespace

void DecodedImage::FreePixels::operator()(uint8* pixels) const { stbi_image_free(pixels); }

DecodedImage DecodeImageData(const void* data, size_t size, int maximumSide)
{
    DecodedImage image;
    // stb_image takes the length as an int, so larger buffers are refused, and problem stays
    // Undecodable.
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) {
        return image;
    }
    const auto* bytes = static_cast<const stbi_uc*>(data);
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0) {
        return image;
    }
    image.width = width;
    image.height = height;
    if (width > kLargestPixelSpace) {
        image.problem = ImageProblem::TooWide;
        return image;
    }
    if (height > kLargestPixelSpace) {
        image.problem = ImageProblem::TooTall;
        return image;
    }
    if (width > maximumSide || height > maximumSide) {
        image.problem = ImageProblem::AboveMaximumSide;
        return image;
    }
    // The last argument forces four channels whatever the file holds, while channels receives the
    // file's own count.
    image.pixels.reset(stbi_load_from_memory(bytes, length, &width, &height, &channels, kChannels));
    // A decode whose size differs from the header's size is refused as well.
    if (!image.pixels || width != image.width || height != image.height) {
        image.pixels.reset();
        image.problem = ImageProblem::Undecodable;
        return image;
    }
    image.problem = ImageProblem::None;
    return image;
}

DecodedImage DecodeImageFile(const std::string& path, int maximumSide)
{
    // Read whole, so that the size checked is the size decoded.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return DecodedImage{};
    }
    const std::streamoff size = file.tellg();
    // Covers an empty file and a failed tellg, which returns -1.
    if (size <= 0 || size > INT_MAX) {
        return DecodedImage{};
    }
    std::vector<char> contents(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(contents.data(), size)) {
        return DecodedImage{};
    }
    return DecodeImageData(contents.data(), contents.size(), maximumSide);
}

void PremultiplyAlpha(uint8* pixels, uint16 width, uint16 height)
{
    for (uint16 row = 0; row < height; ++row) {
        for (uint16 column = 0; column < width; ++column) {
            // The row is widened to size_t before multiplying, because 65535 by 65535 does not fit
            // in an int.
            uint8* pixel = pixels + (static_cast<size_t>(row) * width + column) * kChannels;
            // Example: an alpha of 128 gives about 0.502, so a red of 200 becomes 100 after
            // truncation.
            const double alpha = pixel[3] / 255.0;
            for (int channel = 0; channel < 3; ++channel) {
                pixel[channel] = static_cast<uint8>(pixel[channel] * alpha);
            }
        }
    }
}

void SwapRedBlue(uint8* pixels, uint16 width, uint16 height)
{
    for (uint16 row = 0; row < height; ++row) {
        for (uint16 column = 0; column < width; ++column) {
            uint8* pixel = pixels + (static_cast<size_t>(row) * width + column) * kChannels;
            const uint8 red = pixel[0];
            pixel[0] = pixel[2];
            pixel[2] = red;
        }
    }
}

} // namespace Grellwick::gwImplementation
