// Sprite-sheet files loaded into the sprite manager as the game loads them:
// the JSON file is read from disk and its texture decoded and uploaded, so a
// small window with an OpenGL context is opened first (under a virtual
// display in CI). The seeds name "sheet.png", an image made here; the sheet's
// sprites, grids and animations are what the inputs vary.
#include "fuzz_support.h"

#include "grellwick/application/gw_application_handler.h"
#include "grellwick/application/gw_realtime_application.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/graphics/gw_texture_manager.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

using namespace Grellwick;

#include "../support/sanitizer_defaults.h"

namespace {

const char* const kSheetFile = "sheet.json";
const char* const kTextureFile = "sheet.png";
// Every input loads under this name: sheets stay for the process, so only
// the first sound sheet is added and later ones are refused as repeats
// after everything else in them was read.
const char* const kSheetName = "fuzz";

class TextureContext : public Application::ApplicationHandlerInterface {
public:
    void GetWindowProperties(Application::WindowProperties& properties) override
    {
        properties.width = 64;
        properties.height = 64;
    }
    void CreateGraphicsContext() override { Graphics::theTextureManager.CreateGraphicsContext(); }
    void DestroyGraphicsContext() override { Graphics::theTextureManager.DestroyGraphicsContext(); }
};

// Leaks inside a library that was unloaded cannot be told apart from ours:
// the driver libraries stay loaded so the suppressions can name them.
void KeepGraphicsDriverLoaded()
{
    for (const char* library : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
}

void WriteTexture()
{
    const int width = 256;
    const int height = 128;
    const std::vector<uint8> pixels(size_t(width) * height * 4, 0xFF);
    VellmaraFuzz::Require(stbi_write_png(kTextureFile, width, height, 4, pixels.data(), width * 4) != 0,
        "the sheet's texture can be written");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VELLMARA_NONINTERACTIVE", "1", 1);
    KeepGraphicsDriverLoaded();
    static TextureContext handler;
    static Application::RealtimeApplication application(&handler);
    application.OpenWindow();
    WriteTexture();
    // Held for the whole run, so each input finds the texture loaded instead
    // of decoding and uploading it again.
    VellmaraFuzz::Require(Graphics::theTextureManager.CreateTextureFromFile(kTextureFile, true).IsValid(),
        "the sheet's texture loads");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VellmaraFuzz::WriteInputFile(kSheetFile, VellmaraFuzz::Bytes(data, size));
    Graphics::SpriteManager::LoadSpriteSheetFromFile(kSheetName, kSheetFile);
    return 0;
}
