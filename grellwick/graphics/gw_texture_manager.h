#pragma once
// Every OpenGL texture of the program except glyph textures: made from image
// files (shared by file name), from image files held in memory, from caller
// pixels or blank; bound to 48 texture units without redundant OpenGL calls;
// re-read when their files change; deleted before the graphics context goes
// and rebuilt after it returns. Main thread only, with the context current.
//
// Texture pixels reach OpenGL premultiplied by their alpha.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_resource_cache.h"
#include "grellwick/development/gw_file_watcher.h"
#include "grellwick/graphics/gw_screen.h"

#include <array>
#include <string>

namespace Grellwick::gwImplementation {

struct TextureHandleSaver;
struct DecodedImage;

} // namespace Grellwick::gwImplementation

namespace Grellwick::Graphics {

using TextureHandle = Core::ResourceHandle<gwImplementation::TextureHandleSaver>;

inline TextureHandle InvalidTexture() { return TextureHandle(); }

enum class TextureFormat : uint8 {
    ARGB8 = 0,      // caller pixels are 0xAARRGGBB words
    RGB10A2 = 1,
    R11G11B10F = 2,
    RGBA16F = 3,
    Depth16 = 4,
    Depth24 = 5,
    None = 6,
};

enum class TextureFilter : uint8 { Nearest = 0, Linear = 1, DepthCompare = 2 };

// Values other than these two clamp to the edge.
enum class TextureWrap : uint8 { Repeat = 0, MirroredRepeat = 1, ClampToEdge = 2 };

} // namespace Grellwick::Graphics

namespace Grellwick::gwImplementation {

struct TextureData {
    std::string fileName;  // empty for textures made from pixels, memory or blank
    uint32 texture = 0;    // OpenGL name; 0 while none exists
    Graphics::PixelSpace width = 0;
    Graphics::PixelSpace height = 0;
    Graphics::TextureFormat format = Graphics::TextureFormat::ARGB8;
    bool mipmaps = false;
};

} // namespace Grellwick::gwImplementation

namespace Grellwick::Graphics {

class TextureManager : public Core::Noncopyable {
public:
    static constexpr uint8 kTextureUnitCount = 48;

    // A file already loaded only gains a reference. A file that cannot be
    // decoded, or whose sides exceed what the driver allows, is reported and
    // gives the invalid handle.
    TextureHandle CreateTextureFromFile(const std::string& fileName, bool mipmaps);
    TextureHandle CreateTextureFromFileData(const void* fileDataInMemory, size_t fileSizeInBytes, bool mipmaps);
    TextureHandle CreateTextureFromPixels(PixelSpace width, PixelSpace height, TextureFormat format, const void* pixelData,
                                          bool mipmaps);
    // Opaque white, or 1.0 in every channel for float formats.
    TextureHandle CreateBlankTexture(PixelSpace width, PixelSpace height, TextureFormat format);
    // A texture that is only ever drawn into: room for mipLevelCount levels
    // (each half the one above, never below 1 pixel), no pixels sent, so its
    // contents are undefined until something draws into it.
    TextureHandle CreateDrawingTexture(PixelSpace width, PixelSpace height, TextureFormat format, uint32 mipLevelCount);
    // Drops one reference; the texture goes with the last one.
    void DestroyTexture(TextureHandle handle);

    TextureHandle GetTextureHandle(const std::string& fileName) const;
    PixelSpace GetTextureWidth(TextureHandle handle) const;
    PixelSpace GetTextureHeight(TextureHandle handle) const;
    uint32 GetOpenGLTexture(TextureHandle handle) const;

    void BindTexture(TextureHandle handle);
    void BindTexture(TextureHandle handle, uint8 textureUnit);
    // Not remembered: every upload starts again from Linear and Repeat.
    void SetTextureFilter(TextureHandle handle, TextureFilter filter);
    void SetTextureWrapMode(TextureHandle handle, TextureWrap wrapS, TextureWrap wrapT);

    // Re-reads the image files that changed on disk; a file that no longer
    // decodes is logged and its old image stays.
    void ReloadModifiedTextures();

    void CreateGraphicsContext();
    void DestroyGraphicsContext();

    void IncrementTextureMemory(uint32 numberOfBytes);
    void DecrementTextureMemory(uint32 numberOfBytes);
    uint64 GetTextureMemory() const { return mTextureMemory; }

    static uint8 BytesPerPixel(TextureFormat format);
    static uint8 ChannelsPerPixel(TextureFormat format);

    TextureHandle GetBlankTexture() const { return mBlankTexture; }
    TextureHandle GetFlatNormalTexture() const { return mFlatNormalTexture; }

private:
    void Upload(const void* pixels, gwImplementation::TextureData& record);
    // A new OpenGL texture for the record, bound on the active unit, with the
    // pixels (or none) in level 0 and room for the further levels.
    bool MakeOpenGLTexture(const void* pixels, uint32 mipLevelCount, gwImplementation::TextureData& record);
    void UploadPixels(const void* pixels, gwImplementation::TextureData& record);
    bool OnReloadTexture(gwImplementation::TextureData& record);
    void ReplaceImage(gwImplementation::TextureData& record, gwImplementation::DecodedImage& image);
    void DeleteOpenGLTexture(gwImplementation::TextureData& record);
    TextureHandle AddTexture(const gwImplementation::TextureData& record, const void* pixels);
    void BindOnActiveUnit(TextureHandle handle);
    void RebindUnitsHolding(TextureHandle handle);
    template <typename Apply> void WithTextureOnUnitZero(TextureHandle handle, Apply&& apply);

    Core::ResourceCache<gwImplementation::TextureData, gwImplementation::TextureHandleSaver> mTextures;
    Development::FileWatcher mFileWatcher;
    std::array<TextureHandle, kTextureUnitCount> mBoundTextures{};
    TextureHandle mBlankTexture;
    TextureHandle mFlatNormalTexture;
    uint64 mTextureMemory = 0;
};

extern TextureManager theTextureManager;

// A 16 x 16 opaque white texture and a 1 x 1 texture of the flat normal
// (0.5, 0.5, 1); invalid until the first graphics context exists.
TextureHandle BlankTexture();
TextureHandle FlatNormalTexture();

// Levels of a texture's full chain of mipmaps, down to 1 x 1.
uint32 FullMipLevelCount(PixelSpace width, PixelSpace height);

} // namespace Grellwick::Graphics
