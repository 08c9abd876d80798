// Image files are outside data: every malformed or oversized file is refused
// with its reason, before any pixel memory is taken, and never crashes.
#include "grellwick/graphics/implementation/gwi_image_decoder.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <string>
#include <vector>

using namespace Grellwick::gwImplementation;

namespace {

// stb hands the encoded PNG to the callback in pieces, which are appended to the vector; the row
// stride is width * 4 because each pixel has four bytes.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &file, width, height, 4, rgba.data(), width * 4);
    return file;
}

// A valid PNG whose header claims other sides; the pixel data stays small.
std::vector<uint8_t> PngClaimingSize(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file = EncodePng(2, 2, std::vector<uint8_t>(16, 0xFF));
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    for (int byte = 0; byte < 4; ++byte) {
        // The fields are big-endian, so the first byte takes bits 24..31: 70000 is 0x00011170 and
        // is written as 00 01 11 70.
        file[16 + byte] = static_cast<uint8_t>(width >> (24 - 8 * byte));
        file[20 + byte] = static_cast<uint8_t>(height >> (24 - 8 * byte));
    }
    return file;
}

} // namespace

TEST(ImageDecoder, ValidImagesDecodeToFourChannels)
{
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const std::vector<uint8_t> file = EncodePng(3, 1, pixels);
    // 16384 is the largest side allowed; this image is far below it.
    const DecodedImage image = DecodeImageData(file.data(), file.size(), 16384);
    ASSERT_EQ(image.problem, ImageProblem::None);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 1);
    // Three pixels of four channels come back as the same 12 bytes.
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + 12), pixels);
}

TEST(ImageDecoder, MalformedAndOversizedImagesAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> valid = EncodePng(4, 4, std::vector<uint8_t>(64, 0x80));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int maximumSide;
        ImageProblem expected;
    };
    // 70000 and 65536 exceed the largest pixel coordinate while the side limit of 1 << 20 allows
    // them; 20000 passes that check but is above 16384; 40000 by 40000 and 4000 by 4000 pass every
    // side check, and the decoder then refuses them.
    const Case cases[] = {
        {"garbage", std::vector<uint8_t>(64, 0x5A), 16384, ImageProblem::Undecodable},
        {"truncated", std::vector<uint8_t>(valid.begin(), valid.begin() + 40), 16384, ImageProblem::Undecodable},
        {"wider than a pixel coordinate", PngClaimingSize(70000, 2), 1 << 20, ImageProblem::TooWide},
        {"taller than a pixel coordinate", PngClaimingSize(2, 65536), 1 << 20, ImageProblem::TooTall},
        {"above the driver's largest side", PngClaimingSize(20000, 2), 16384, ImageProblem::AboveMaximumSide},
        {"more pixels than the decoder takes", PngClaimingSize(40000, 40000), 1 << 20, ImageProblem::Undecodable},
        {"header larger than its data", PngClaimingSize(4000, 4000), 16384, ImageProblem::Undecodable},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const DecodedImage image = DecodeImageData(testCase.bytes.data(), testCase.bytes.size(), testCase.maximumSide);
        EXPECT_EQ(image.problem, testCase.expected);
        // No refused case may hand back pixel memory.
        EXPECT_EQ(image.pixels, nullptr);
    }
    // Null data with a nonzero size and a file that cannot be opened both give Undecodable.
    EXPECT_EQ(DecodeImageData(nullptr, 10, 16384).problem, ImageProblem::Undecodable);
    EXPECT_EQ(DecodeImageFile("missing.png", 16384).problem, ImageProblem::Undecodable);
}

TEST(ImageDecoder, DamagedFilesNeverCrashTheDecoder)
{
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (size_t index = 0; index < rgba.size(); ++index) {
        rgba[index] = static_cast<uint8_t>(index * 7);
    }
    const std::vector<uint8_t> valid = EncodePng(16, 16, rgba);
    // A fixed seed makes the same 300 damaged files every run.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = valid;
        const int flips = 1 + static_cast<int>(next() % 8);
        for (int flip = 0; flip < flips; ++flip) {
            damaged[next() % damaged.size()] = static_cast<uint8_t>(next());
        }
        // Each file is also cut short by less than half its length.
        damaged.resize(damaged.size() - next() % (damaged.size() / 2));
        const DecodedImage image = DecodeImageData(damaged.data(), damaged.size(), 16384);
        if (image.problem == ImageProblem::None) {
            // Any damaged file that still decodes must report a size whose pixel count stays
            // within this bound.
            EXPECT_LE(image.width * image.height, 65535);
        }
    }
}

TEST(ImageDecoder, PixelsArePremultipliedWithTruncationAndRedBlueSwapped)
{
    // The caller word 0x80C80000 (alpha 128, red 200) sits in memory as B, G, R, A.
    uint8_t pixel[4] = {0x00, 0x00, 0xC8, 0x80};
    // The swap moves red into byte 0, then premultiplying scales the three colour bytes by alpha /
    // 255 and keeps alpha.
    SwapRedBlue(pixel, 1, 1);
    PremultiplyAlpha(pixel, 1, 1);
    EXPECT_EQ(pixel[0], 0x64);  // 200 * 128 / 255 = 100.39
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 0x80);
}
