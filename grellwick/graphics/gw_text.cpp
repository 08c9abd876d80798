/*
 * Keeps each Text's rasterised string in an OpenGL texture of its own, outside the texture
 * manager's handle table, while charging its bytes to the manager's memory count. SetText compares
 * the request with the stored state. Only when something differs does it drop the image and, if a
 * context exists, rasterise the string through the font helpers and upload it in CreateImage.
 * OnRender draws one quad whose texture coordinates cover only the text's part of the texture. The
 * static list of live texts is what lets ReleaseAllTexts and RecreateAllTexts reach every text;
 * the release has to come first, because SetText returns early for a text still holding an
 * unchanged image.
 */
#include "grellwick/graphics/gw_text.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_texture_manager.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <list>

namespace Grellwick::Graphics {

namespace Renderer = gwImplementation::Renderer;

namespace {

// Every live text, in construction order.
std::list<Text*>& LiveTexts()
{
    // A function-local static exists on first use, whatever order globals are built in. Only the
    // constructor adds to it and only the destructor removes.
    static std::list<Text*> texts;
    return texts;
}

// Queried on each call, so a context must be current; CreateImage passes it to RasterizeText as
// the size limit.
int MaximumTextureSide()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

// One byte per texel, matching the single-channel GL_UNSIGNED_BYTE upload; a 256x32 texture counts
// 8192 bytes. Create and destroy use this same value, so the manager's count balances.
uint32 ImageBytes(const gwImplementation::TextImageRecord& image)
{
    return static_cast<uint32>(image.textureWidth) * image.textureHeight;
}

} // namespace

Text::Text(const std::string& text, float characterSize, const std::string& fontName)
{
    // Listed before SetText, so a text made without a context is still rebuilt by
    // RecreateAllTexts.
    LiveTexts().push_back(this);
    SetText(text, characterSize, fontName);
}

Text::~Text()
{
    LiveTexts().remove(this);
    if (mImage && Renderer::IsContextAvailable()) {
        DestroyImage();
    }
}

void Text::SetColor(const Color& color) { SetColor(color, color); }

void Text::SetColor(const Color& top, const Color& bottom)
{
    Graphic::SetColor(top);
    mBottomColor = bottom;
}

PixelSpace Text::GetPixelWidth() const { return mImage ? mImage->textWidth : 0; }

PixelSpace Text::GetPixelHeight() const { return mImage ? mImage->textHeight : 0; }

void Text::SetText(const std::string& text) { SetText(text, mCharacterSize, mFontName); }

bool Text::IsUnchanged(const std::string& text, float characterSize, const std::string& fontName) const
{
    // An empty name matches only while the current font is the built-in one. Sizes closer than
    // 0.00001 count as equal.
    const bool sameFont = fontName == mFontName || (fontName.empty() && mFontName == BuiltInFontName);
    return mImage && std::fabs(characterSize - mCharacterSize) <= 0.00001f && text == mText && sameFont;
}

void Text::SetText(const std::string& text, float characterSize, const std::string& fontName)
{
    if (IsUnchanged(text, characterSize, fontName)) {
        return;
    }
    // The old image goes before any field changes, so a failed rebuild leaves no image and the
    // pixel sizes read 0.
    if (mImage) {
        DestroyImage();
    }
    if (!fontName.empty()) {
        mFontName = fontName;
    }
    if (characterSize > 0.0f) {
        mCharacterSize = characterSize;
    }
    mText = text;
    // Without a context the image is made when the context is created.
    if (!mText.empty() && Renderer::IsContextAvailable()) {
        CreateImage();
    }
}

void Text::CreateImage()
{
    // The texture is bound directly below; the manager must not believe its
    // own texture is still bound on unit 0.
    theTextureManager.BindTexture(InvalidTexture());
    gwImplementation::FontRecord* font = gwImplementation::FindOrLoadFont(mFontName);
    // mImage stays null here, so OnRender draws nothing for this text.
    if (font == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Was unable to load font from file: \"%s\"", mFontName.c_str());
        return;
    }
    // The size is set on the font record right before rasterising, so each text's own size applies
    // even when texts share a font.
    gwImplementation::SetFontPixelHeight(*font, mCharacterSize);
    const gwImplementation::TextImage pixels = gwImplementation::RasterizeText(mText, *font, MaximumTextureSide());
    if (!pixels.pixels) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Failed to create image for TextObject.");
        return;
    }
    mImage = std::make_unique<gwImplementation::TextImageRecord>();
    mImage->textureWidth = pixels.textureWidth;
    mImage->textureHeight = pixels.textureHeight;
    mImage->textWidth = pixels.textWidth;
    mImage->textHeight = pixels.textHeight;

    glGenTextures(1, &mImage->texture);
    glBindTexture(GL_TEXTURE_2D, mImage->texture);
    const GLfloat border[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    // The embedded profile has no border colour.
    if (!Renderer::IsEmbeddedProfile()) {
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Core profiles dropped GL_ALPHA, so they store the single channel as red.
    const GLenum format = Renderer::IsLegacyOpenGL() || Renderer::IsEmbeddedProfile() ? GL_ALPHA : GL_RED;
    // Counted from the texture's sides, not the smaller text sides.
    theTextureManager.IncrementTextureMemory(ImageBytes(*mImage));
    // Single-byte rows need not be 4-byte aligned; a width of 13 gives 13-byte rows. Restoring the
    // default of 4 afterwards keeps other uploads unaffected.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), mImage->textureWidth, mImage->textureHeight, 0, format,
                 GL_UNSIGNED_BYTE, pixels.pixels.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void Text::DestroyImage()
{
    theTextureManager.DecrementTextureMemory(ImageBytes(*mImage));
    glDeleteTextures(1, &mImage->texture);
    mImage.reset();
}

void Text::OnRender()
{
    if (!mImage) {
        return;
    }
    // The manager's table for unit 0 is set to invalid, so its next BindTexture of a real handle
    // is not skipped after the direct bind below.
    theTextureManager.BindTexture(InvalidTexture());
    glBindTexture(GL_TEXTURE_2D, mImage->texture);
    Renderer::SetColorMatrix(true);
    const uint32 top = mColor.GetColorABGR();
    const uint32 bottom = mBottomColor.GetColorABGR();
    // The text fills only the top-left part of the texture: a 100x20 text in a 128x32 texture
    // gives uMax 0.78125 and vMax 0.625.
    const float uMax = static_cast<float>(mImage->textWidth) / static_cast<float>(mImage->textureWidth);
    const float vMax = static_cast<float>(mImage->textHeight) / static_cast<float>(mImage->textureHeight);
    // The first two vertex colours are the top colour and the last two the bottom one, which gives
    // the vertical gradient.
    Renderer::RenderQuad({0.0f, 0.0f}, {static_cast<float>(mImage->textWidth), static_cast<float>(mImage->textHeight)}, top,
                         top, bottom, bottom, 0.0f, 0.0f, uMax, vMax);
    Renderer::SetColorMatrix(false);
}

void Text::ReleaseAllTexts()
{
    for (Text* text : LiveTexts()) {
        if (text->mImage) {
            // No glDeleteTextures here: the textures go with the context, so only the memory count
            // and the record are cleared.
            theTextureManager.DecrementTextureMemory(ImageBytes(*text->mImage));
            text->mImage.reset();
        }
    }
}

void Text::RecreateAllTexts()
{
    for (Text* text : LiveTexts()) {
        // A copy is passed so the argument does not alias mText, which SetText overwrites. A text
        // that still holds an image is left as it is.
        const std::string copy = text->mText;
        text->SetText(copy, text->mCharacterSize, text->mFontName);
    }
}

gwImplementation::FontPointer Text::LoadFontFromFile(const std::string& path)
{
    return gwImplementation::LoadFontFromFile(path);
}

gwImplementation::FontPointer Text::LoadFontFromMemory(const void* data, size_t size)
{
    return gwImplementation::LoadFontFromMemory(data, size);
}

} // namespace Grellwick::Graphics
