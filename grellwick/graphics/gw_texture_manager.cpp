/*
 * Owns every TextureData record in a reference-counted resource table keyed by file name, and
 * builds their OpenGL textures. The creation paths (file, file data, caller pixels, blank,
 * drawing) fill a record and go through AddTexture or MakeOpenGLTexture; decoded images get
 * premultiplied alpha before upload, and a file already in the table only gains a reference.
 * mBoundTextures mirrors what each unit holds so repeated binds are skipped. Creation and
 * parameter changes bind directly and then restore unit 0 to what the table says. Across a context
 * loss, DestroyGraphicsContext drops the OpenGL names and CreateGraphicsContext refills the
 * built-in textures, reloads file textures and rebinds every unit.
 */
#include "grellwick/graphics/gw_texture_manager.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/implementation/gwi_image_decoder.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Grellwick::Graphics {

// The single instance that Text and the free functions below reach directly.
TextureManager theTextureManager;

TextureHandle BlankTexture() { return theTextureManager.GetBlankTexture(); }
TextureHandle FlatNormalTexture() { return theTextureManager.GetFlatNormalTexture(); }

// Counts halvings of the larger side down to 1, plus one. For 300x200 the side goes 300, 150, 75,
// 37, 18, 9, 4, 2, 1, which gives 9 levels; a 0 or 1 side gives 1.
uint32 FullMipLevelCount(PixelSpace width, PixelSpace height)
{
    uint32 levels = 1;
    for (uint32 side = std::max<uint32>({width, height, 1}); side > 1; side /= 2) {
        ++levels;
    }
    return levels;
}

namespace {

using gwImplementation::DecodedImage;
using gwImplementation::ImageProblem;
using gwImplementation::TextureData;

// Passed as one ARGB8 word through PreparePixels, so it gets the same red/blue swap as caller
// pixels.
constexpr uint32 kFlatNormalPixel = 0xFF7F7FFF;
constexpr PixelSpace kBlankTextureSide = 16;

struct OpenGLFormat {
    GLint internalFormat;
    GLenum pixelFormat;
    GLenum type;
};

// The pixel format and type describe the data handed to glTexImage2D; the float formats take
// GL_FLOAT, which matches the float fill in CreateBlankTexture. None answers false, and
// MakeOpenGLTexture reports that.
bool FindOpenGLFormat(TextureFormat format, OpenGLFormat& result)
{
    switch (format) {
    case TextureFormat::ARGB8:
        // OpenGL ES 2.0 takes only unsized formats equal to the pixel format.
        result = {gwImplementation::Renderer::IsEmbeddedProfile() ? GL_RGBA : GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        return true;
    case TextureFormat::RGB10A2: result = {GL_RGB10_A2, GL_RGBA, GL_FLOAT}; return true;
    case TextureFormat::R11G11B10F: result = {GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT}; return true;
    case TextureFormat::RGBA16F: result = {GL_RGBA16F, GL_RGBA, GL_FLOAT}; return true;
    case TextureFormat::Depth16: result = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE}; return true;
    case TextureFormat::Depth24: result = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE}; return true;
    case TextureFormat::None: break;
    }
    return false;
}

// A texture drawn into at several levels gets every level's storage in one
// call where the context has it: given one image per level, the driver keeps
// each apart and, once the texture is first used, makes it again whole and
// copies them over (a second allocation of the whole chain, cleared, on the
// first frame).
bool CanMakeEveryLevelAtOnce()
{
    // False on every embedded profile; otherwise it needs OpenGL 4.2 or ARB_texture_storage as
    // GLEW reports them.
    return !gwImplementation::Renderer::IsEmbeddedProfile() && (GLEW_VERSION_4_2 || GLEW_ARB_texture_storage);
}

// A mipmap minification filter is chosen only when the texture has mipmaps; a texture without
// levels under such a filter would be incomplete in OpenGL.
void ApplyFilter(TextureFilter filter, bool mipmaps)
{
    if (filter == TextureFilter::DepthCompare) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: DepthCompare is more of a state than a filter.");
        filter = TextureFilter::Linear;
    }
    if (filter == TextureFilter::Nearest) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

GLint ToOpenGLWrap(TextureWrap wrap)
{
    switch (wrap) {
    case TextureWrap::Repeat: return GL_REPEAT;
    case TextureWrap::MirroredRepeat: return GL_MIRRORED_REPEAT;
    // Any other wrap value, clamp included, clamps to the edge.
    default: return GL_CLAMP_TO_EDGE;
    }
}

int MaximumTextureSide()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

// The reports of a failed decode; false when there is nothing to upload.
bool ReportImageProblem(const DecodedImage& image, const std::string& name, bool fromMemory)
{
    // The memory variants leave out the name, because there is none to show. A value outside the
    // cases answers false.
    switch (image.problem) {
    case ImageProblem::None: return true;
    case ImageProblem::Undecodable:
        if (fromMemory) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwExternalError: Texture \"%s\" could not be loaded from file data provided, corrupt?",
                                      name.c_str());
        }
        else {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Texture \"%s\" could not be loaded from file.",
                                      name.c_str());
        }
        return false;
    case ImageProblem::TooWide:
        if (fromMemory) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwError: Expected imageWidth to be in range: (0 < imageWidth <= 65536), in-precise cast to PixelSpace.");
        }
        else {
            Core::Error::TriggerError(
                __FILE__, __LINE__,
                "gwError: Expected imageWidth of texture \"%s\" to be in range: (0 < imageWidth <= 65536), in-precise cast to PixelSpace.",
                name.c_str());
        }
        return false;
    case ImageProblem::TooTall:
        if (fromMemory) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwError: Expected imageHeight to be in range: (0 < imageHeight <= 65536), in-precise cast to PixelSpace.");
        }
        else {
            Core::Error::TriggerError(
                __FILE__, __LINE__,
                "gwError: Expected imageHeight of texture \"%s\" to be in range: (0 < imageHeight <= 65536), in-precise cast to PixelSpace.",
                name.c_str());
        }
        return false;
    case ImageProblem::AboveMaximumSide:
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Texture \"%s\" is %dx%d pixels, more than the largest texture side of %d pixels.",
                                  name.c_str(), image.width, image.height, MaximumTextureSide());
        return false;
    }
    return false;
}

bool CheckSize(PixelSpace width, PixelSpace height)
{
    // Width is checked first, so only the first zero side is reported.
    if (width == 0) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: The textureWidth must be greater than 0.");
        return false;
    }
    if (height == 0) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: The textureHeight must be greater than 0.");
        return false;
    }
    return true;
}

// A copy of caller pixels; ARGB8 words become premultiplied R, G, B, A bytes.
std::vector<uint8> PreparePixels(const void* pixels, PixelSpace width, PixelSpace height, TextureFormat format)
{
    // Reads exactly width x height x bytes-per-pixel bytes from the caller: 4x2 RGBA16F copies 128
    // bytes. Formats other than ARGB8 are copied untouched.
    const size_t size = static_cast<size_t>(width) * height * TextureManager::BytesPerPixel(format);
    std::vector<uint8> copy(size);
    std::memcpy(copy.data(), pixels, size);
    if (format == TextureFormat::ARGB8) {
        gwImplementation::SwapRedBlue(copy.data(), width, height);
        gwImplementation::PremultiplyAlpha(copy.data(), width, height);
    }
    return copy;
}

} // namespace

uint8 TextureManager::BytesPerPixel(TextureFormat format)
{
    switch (format) {
    case TextureFormat::ARGB8:
    case TextureFormat::RGB10A2:
    case TextureFormat::R11G11B10F: return 4;
    // Four 32-bit floats per texel, matching the GL_FLOAT upload type.
    case TextureFormat::RGBA16F: return 16;
    case TextureFormat::Depth16: return 2;
    case TextureFormat::Depth24: return 3;
    case TextureFormat::None: break;
    }
    // Callers treat 0 as rejection of the format.
    Core::Error::TriggerError(__FILE__, __LINE__, "gwError: The texture format has an unknown bytes-per-pixel value.");
    return 0;
}

uint8 TextureManager::ChannelsPerPixel(TextureFormat format)
{
    switch (format) {
    case TextureFormat::ARGB8:
    case TextureFormat::RGB10A2:
    case TextureFormat::RGBA16F: return 4;
    case TextureFormat::R11G11B10F: return 3;
    case TextureFormat::Depth16:
    case TextureFormat::Depth24: return 1;
    case TextureFormat::None: break;
    }
    Core::Error::TriggerError(__FILE__, __LINE__, "gwError: The texture format has an unknown number of channels per pixel.");
    return 0;
}

TextureHandle TextureManager::AddTexture(const TextureData& record, const void* pixels)
{
    // The caller's record stays unchanged. The record is stored even when the upload fails,
    // leaving a handle whose texture name is 0.
    TextureData uploaded = record;
    mFileWatcher.WatchFile(record.fileName);
    Upload(pixels, uploaded);
    return mTextures.CreateResource(uploaded, uploaded.fileName);
}

TextureHandle TextureManager::CreateTextureFromFile(const std::string& fileName, bool mipmaps)
{
    const TextureHandle existing = GetTextureHandle(fileName);
    // Each call that returns an existing handle adds a reference, so each needs its own
    // DestroyTexture.
    if (existing.IsValid()) {
        mTextures.IncrementReference(existing);
        return existing;
    }
    DecodedImage image = gwImplementation::DecodeImageFile(fileName, MaximumTextureSide());
    if (!ReportImageProblem(image, fileName, false)) {
        return InvalidTexture();
    }
    const TextureData record{fileName, 0, static_cast<PixelSpace>(image.width), static_cast<PixelSpace>(image.height),
                             TextureFormat::ARGB8, mipmaps};
    // Only premultiplied here; unlike PreparePixels, no red/blue swap is applied to decoded
    // images.
    gwImplementation::PremultiplyAlpha(image.pixels.get(), record.width, record.height);
    return AddTexture(record, image.pixels.get());
}

TextureHandle TextureManager::CreateTextureFromFileData(const void* fileDataInMemory, size_t fileSizeInBytes, bool mipmaps)
{
    if (fileDataInMemory == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: The fileDataInMemory parameter is expected to be a valid pointer.");
        return InvalidTexture();
    }
    // Sizes above the largest 32-bit signed int are rejected before decoding.
    if (fileSizeInBytes > 0x7FFFFFFF) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: TextureData fileSizeInBytes too large for following cast into int, corrupt size?");
        return InvalidTexture();
    }
    DecodedImage image = gwImplementation::DecodeImageData(fileDataInMemory, fileSizeInBytes, MaximumTextureSide());
    if (!ReportImageProblem(image, "(file data in memory)", true)) {
        return InvalidTexture();
    }
    // With an empty file name, CreateGraphicsContext does not reload this texture.
    const TextureData record{"", 0, static_cast<PixelSpace>(image.width), static_cast<PixelSpace>(image.height),
                             TextureFormat::ARGB8, mipmaps};
    gwImplementation::PremultiplyAlpha(image.pixels.get(), record.width, record.height);
    return AddTexture(record, image.pixels.get());
}

TextureHandle TextureManager::CreateTextureFromPixels(PixelSpace width, PixelSpace height, TextureFormat format,
                                                      const void* pixelData, bool mipmaps)
{
    if (pixelData == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: The pixelData parameter is expected to be a valid pointer.");
        return InvalidTexture();
    }
    if (!CheckSize(width, height) || BytesPerPixel(format) == 0) {
        return InvalidTexture();
    }
    const std::vector<uint8> pixels = PreparePixels(pixelData, width, height, format);
    return AddTexture(TextureData{"", 0, width, height, format, mipmaps}, pixels.data());
}

TextureHandle TextureManager::CreateBlankTexture(PixelSpace width, PixelSpace height, TextureFormat format)
{
    const uint8 channels = ChannelsPerPixel(format);
    const uint8 bytesPerPixel = BytesPerPixel(format);
    if (channels == 0 || bytesPerPixel == 0) {
        if (bytesPerPixel == 0) {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Expected more than 0 bytes per pixel.");
        }
        return InvalidTexture();
    }
    if (!CheckSize(width, height)) {
        return InvalidTexture();
    }
    const size_t pixelCount = static_cast<size_t>(width) * height;
    const TextureData record{"", 0, width, height, format, false};
    // The float formats are filled with 1.0f per channel; the others get 0xFF in every byte. A
    // 16x16 ARGB8 texture takes 1024 bytes of 0xFF.
    const bool floats = format == TextureFormat::RGB10A2 || format == TextureFormat::R11G11B10F || format == TextureFormat::RGBA16F;
    if (floats) {
        const std::vector<float> pixels(pixelCount * channels, 1.0f);
        return AddTexture(record, pixels.data());
    }
    const std::vector<uint8> pixels(pixelCount * bytesPerPixel, 0xFF);
    return AddTexture(record, pixels.data());
}

// Storage only, no pixels. A count of 0 is raised to 1. mipmaps stays false, so the min filter is
// GL_LINEAR and sampling reads level 0 only.
TextureHandle TextureManager::CreateDrawingTexture(PixelSpace width, PixelSpace height, TextureFormat format, uint32 mipLevelCount)
{
    if (BytesPerPixel(format) == 0 || !CheckSize(width, height)) {
        return InvalidTexture();
    }
    TextureData record{"", 0, width, height, format, false};
    mFileWatcher.WatchFile(record.fileName);
    if (MakeOpenGLTexture(nullptr, std::max<uint32>(mipLevelCount, 1), record)) {
        // MakeOpenGLTexture left the new texture bound, so unit 0 is restored here. It fails
        // before binding anything, which is why the restore is skipped on failure.
        BindOnActiveUnit(mBoundTextures[0]);
    }
    return mTextures.CreateResource(record, record.fileName);
}

void TextureManager::DeleteOpenGLTexture(TextureData& record)
{
    // Name 0 means no OpenGL texture, which makes repeated calls harmless.
    if (record.texture == 0) {
        return;
    }
    if (!gwImplementation::Renderer::IsContextAvailable()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Cannot unload texture after losing graphics context.");
    }
    else {
        const GLuint name = record.texture;
        glDeleteTextures(1, &name);
    }
    // Cleared in both branches, so the record never keeps a name from a lost context.
    record.texture = 0;
}

void TextureManager::DestroyTexture(TextureHandle handle)
{
    if (!mTextures.IsLive(handle)) {
        mTextures.DecrementReference(handle);  // reports the misuse
        return;
    }
    mTextures.DecrementReference(handle);
    // Only the last reference unbinds and deletes; earlier calls just lower the count.
    if (mTextures.GetReferenceCount(handle) > 0) {
        return;
    }
    for (uint8 unit = 0; unit < kTextureUnitCount; ++unit) {
        if (mBoundTextures[unit] == handle) {
            glActiveTexture(GL_TEXTURE0 + unit);
            mBoundTextures[unit] = InvalidTexture();
            glBindTexture(GL_TEXTURE_2D, 0);
            // Unit 0 is left active, which other binds in this class rely on.
            glActiveTexture(GL_TEXTURE0);
        }
    }
    DeleteOpenGLTexture(mTextures.GetResource(handle));
    mTextures.DestroyResource(handle);
}

TextureHandle TextureManager::GetTextureHandle(const std::string& fileName) const { return mTextures.GetResourceHandle(fileName); }

PixelSpace TextureManager::GetTextureWidth(TextureHandle handle) const
{
    // An invalid handle answers 0 without a table lookup; GetOpenGLTexture below has no such
    // check.
    return handle.IsValid() ? mTextures.GetResource(handle).width : 0;
}

PixelSpace TextureManager::GetTextureHeight(TextureHandle handle) const
{
    return handle.IsValid() ? mTextures.GetResource(handle).height : 0;
}

uint32 TextureManager::GetOpenGLTexture(TextureHandle handle) const { return mTextures.GetResource(handle).texture; }

void TextureManager::BindOnActiveUnit(TextureHandle handle)
{
    // Binds on whatever unit is active and leaves the table untouched; an invalid handle binds 0.
    glBindTexture(GL_TEXTURE_2D, handle.IsValid() ? mTextures.GetResource(handle).texture : 0);
}

// A texture made anew under the same handle is bound again wherever the
// table says the handle is bound: deleting the old one left those units empty.
void TextureManager::RebindUnitsHolding(TextureHandle handle)
{
    for (uint8 unit = 0; unit < kTextureUnitCount; ++unit) {
        if (mBoundTextures[unit] == handle) {
            glActiveTexture(GL_TEXTURE0 + unit);
            BindOnActiveUnit(handle);
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

void TextureManager::BindTexture(TextureHandle handle)
{
    // The skip is correct only while the table matches what OpenGL actually has bound.
    if (mBoundTextures[0] == handle) {
        return;
    }
    mBoundTextures[0] = handle;
    BindOnActiveUnit(handle);
}

void TextureManager::BindTexture(TextureHandle handle, uint8 textureUnit)
{
    // The table holds kTextureUnitCount entries, so higher units are rejected.
    if (textureUnit >= kTextureUnitCount) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: textureUnit out of range.");
        return;
    }
    if (mBoundTextures[textureUnit] == handle) {
        return;
    }
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    mBoundTextures[textureUnit] = handle;
    BindOnActiveUnit(handle);
    // The active unit goes back to 0 after every bind on another unit.
    glActiveTexture(GL_TEXTURE0);
}

// glTexParameter acts on the texture bound to the active unit, so the handle is bound for the call
// and the previous one is restored in both the table and OpenGL.
template <typename Apply> void TextureManager::WithTextureOnUnitZero(TextureHandle handle, Apply&& apply)
{
    if (mBoundTextures[0] == handle) {
        apply();
        return;
    }
    const TextureHandle previous = mBoundTextures[0];
    BindTexture(handle);
    apply();
    mBoundTextures[0] = previous;
    BindOnActiveUnit(previous);
}

void TextureManager::SetTextureFilter(TextureHandle handle, TextureFilter filter)
{
    // The record's mipmaps flag picks the min filter, so a texture made without mipmaps never gets
    // a mipmap filter.
    const bool mipmaps = mTextures.GetResource(handle).mipmaps;
    WithTextureOnUnitZero(handle, [&] { ApplyFilter(filter, mipmaps); });
}

void TextureManager::SetTextureWrapMode(TextureHandle handle, TextureWrap wrapS, TextureWrap wrapT)
{
    WithTextureOnUnitZero(handle, [&] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ToOpenGLWrap(wrapS));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ToOpenGLWrap(wrapT));
    });
}

void TextureManager::Upload(const void* pixels, TextureData& record)
{
    if (pixels == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Invalid imageData passed to GenerateTextureFromOpenGL()");
        return;
    }
    // A single level is made; with mipmaps, glGenerateMipmap builds the rest from level 0 while
    // the texture is still bound.
    if (!MakeOpenGLTexture(pixels, 1, record)) {
        return;
    }
    if (record.mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // Unit 0 shows what the bound-texture table says again, so that a later
    // bind of the texture recorded there is not skipped while another one
    // is actually bound.
    BindOnActiveUnit(mBoundTextures[0]);
}

bool TextureManager::MakeOpenGLTexture(const void* pixels, uint32 mipLevelCount, TextureData& record)
{
    // Checks come before glGenTextures, so a failure leaves nothing bound and record.texture
    // unchanged.
    if (!gwImplementation::Renderer::IsContextAvailable()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Cannot create a texture without a graphics context.");
        return false;
    }
    OpenGLFormat format{};
    if (!FindOpenGLFormat(record.format, format)) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Unspecified or unimplemented texture format.");
        return false;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Failed assumption that no gl texture names can be 0.");
        return false;
    }
    // The name is stored before the upload, so DeleteOpenGLTexture can later free it even if the
    // upload itself misbehaved.
    record.texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    ApplyFilter(TextureFilter::Linear, record.mipmaps);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (!gwImplementation::Renderer::IsEmbeddedProfile()) {
        const GLfloat border[4] = {1.0f, 0.0f, 1.0f, 1.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    }
    // Only a pixel-less texture of several levels gets immutable storage; its count is capped at
    // the full chain, so 100x60 with 12 requested makes 7 levels.
    if (pixels == nullptr && mipLevelCount > 1 && CanMakeEveryLevelAtOnce()) {
        glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(std::min(mipLevelCount, FullMipLevelCount(record.width, record.height))),
                       static_cast<GLenum>(format.internalFormat), record.width, record.height);
        return true;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, record.width, record.height, 0, format.pixelFormat, format.type, pixels);
    // Each level halves with a floor of 1: 100x60 at level 3 is 12x7. Without storage calls the
    // count is not capped.
    for (uint32 level = 1; level < mipLevelCount; ++level) {
        const GLsizei width = std::max(1, record.width >> level);
        const GLsizei height = std::max(1, record.height >> level);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), format.internalFormat, width, height, 0, format.pixelFormat,
                     format.type, nullptr);
    }
    return true;
}

void TextureManager::UploadPixels(const void* pixels, TextureData& record)
{
    // The copy is made before deletion, so the caller's pixels get the same swap and premultiply
    // as in CreateTextureFromPixels; the handle stays the same.
    const std::vector<uint8> copy = PreparePixels(pixels, record.width, record.height, record.format);
    DeleteOpenGLTexture(record);
    Upload(copy.data(), record);
}

bool TextureManager::OnReloadTexture(TextureData& record)
{
    // The old name goes first, so a failed decode leaves the record without a texture.
    DeleteOpenGLTexture(record);
    if (record.fileName.empty()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: texture data filename is empty OnReloadTexture().");
        return false;
    }
    DecodedImage image = gwImplementation::DecodeImageFile(record.fileName, MaximumTextureSide());
    if (!ReportImageProblem(image, record.fileName, false)) {
        return false;
    }
    ReplaceImage(record, image);
    return true;
}

void TextureManager::ReplaceImage(TextureData& record, DecodedImage& image)
{
    DeleteOpenGLTexture(record);
    // The file may have changed size, so the record takes the decoded sides.
    record.width = static_cast<PixelSpace>(image.width);
    record.height = static_cast<PixelSpace>(image.height);
    // Premultiplies the caller's image in place, which is why it is passed by non-const reference.
    gwImplementation::PremultiplyAlpha(image.pixels.get(), record.width, record.height);
    Upload(image.pixels.get(), record);
}

void TextureManager::CreateGraphicsContext()
{
    // Built on every call but used only when the blank texture already exists.
    const std::vector<uint32> blankPixels(static_cast<size_t>(kBlankTextureSide) * kBlankTextureSide, 0xFFFFFFFF);
    if (!mBlankTexture.IsValid()) {
        mBlankTexture = CreateBlankTexture(kBlankTextureSide, kBlankTextureSide, TextureFormat::ARGB8);
    }
    else {
        UploadPixels(blankPixels.data(), mTextures.GetResource(mBlankTexture));
    }
    if (!mFlatNormalTexture.IsValid()) {
        mFlatNormalTexture = CreateTextureFromPixels(1, 1, TextureFormat::ARGB8, &kFlatNormalPixel, false);
    }
    else {
        UploadPixels(&kFlatNormalPixel, mTextures.GetResource(mFlatNormalTexture));
    }
    // Only records with a file name come back with pixels; textures made from memory, pixels or as
    // drawing targets keep name 0 after a context loss.
    mTextures.ForEachResource([this](TextureData& record, TextureHandle) {
        if (!record.fileName.empty()) {
            OnReloadTexture(record);
        }
    });
    // OpenGL bindings are rebuilt from the table on every unit, ending with unit 0 active.
    for (uint8 unit = 0; unit < kTextureUnitCount; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        BindOnActiveUnit(mBoundTextures[unit]);
    }
    glActiveTexture(GL_TEXTURE0);
}

void TextureManager::DestroyGraphicsContext()
{
    // Records, handles, reference counts and the bound table all stay, so CreateGraphicsContext
    // can rebuild the same handles.
    mTextures.ForEachResource([this](TextureData& record, TextureHandle) { DeleteOpenGLTexture(record); });
}

void TextureManager::ReloadModifiedTextures()
{
    for (const std::string& fileName : mFileWatcher.GetChangedFiles()) {
        const TextureHandle handle = GetTextureHandle(fileName);
        // Changed files that no live texture uses are skipped.
        if (!mTextures.IsLive(handle)) {
            continue;
        }
        DecodedImage image = gwImplementation::DecodeImageFile(fileName, MaximumTextureSide());
        // A failed reload is only logged; the old texture stays, since ReplaceImage is not
        // reached.
        if (image.problem != ImageProblem::None) {
            Core::Logger& logger = Core::Logger::Instance();
            logger.BeginEntry();
            logger.UseInternalChannel(1) << "Failed to reload modified texture: \"" << fileName << "\"";
            logger.EndEntry();
            continue;
        }
        ReplaceImage(mTextures.GetResource(handle), image);
        // Upload restored only unit 0, so every other unit whose table entry holds this handle is
        // bound again to the new name.
        RebindUnitsHolding(handle);
    }
}

void TextureManager::IncrementTextureMemory(uint32 numberOfBytes) { mTextureMemory += numberOfBytes; }

void TextureManager::DecrementTextureMemory(uint32 numberOfBytes)
{
    // Reported when the decrement exceeds the current count.
    if (numberOfBytes > mTextureMemory) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInteralError: Expected numberOfBytes to be <= currently used memory.");
    }
    mTextureMemory -= numberOfBytes;
}

} // namespace Grellwick::Graphics
