#pragma once
// Draws 2D graphics into a 256 x 256 render target on the software renderer
// and reads the pixels back. The context hooks run the texture manager's and
// the render targets' own.

#include "gl_window_fixture.h"

#include "grellwick/graphics/gw_render_target.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_texture_manager.h"

#include <GL/glew.h>

#include <array>
#include <functional>
#include <memory>

namespace VellmaraTest {

using Pixel = std::array<int, 4>;

class Gl2dTest : public GlWindowTest {
protected:
    void SetUp() override
    {
        mHandler.onCreateGraphics = [this] {
            Grellwick::Graphics::theTextureManager.CreateGraphicsContext();
            Grellwick::Graphics::RenderTarget::CreateAllGraphicsContexts();
            if (onCreateGraphics) {
                onCreateGraphics();
            }
        };
        mHandler.onDestroyGraphics = [this] {
            if (onDestroyGraphics) {
                onDestroyGraphics();
            }
            Grellwick::Graphics::RenderTarget::DestroyAllGraphicsContexts();
            Grellwick::Graphics::theTextureManager.DestroyGraphicsContext();
        };
    }

    void TearDown() override
    {
        mTarget.reset();
        GlWindowTest::TearDown();
    }

    void OpenWithTarget()
    {
        OpenWindow();
        mTarget = std::make_unique<Grellwick::Graphics::RenderTarget>(
            256, 256, Grellwick::Graphics::TextureFormat::ARGB8, Grellwick::Graphics::TextureFormat::None);
    }

    // Binds the target, clears it to transparent black and starts a frame.
    void BeginFrame()
    {
        Grellwick::Graphics::BindRenderTarget(*mTarget, 0);
        Grellwick::Graphics::RenderTarget::Clear(*mTarget, Grellwick::Graphics::Color(0.0f, 0.0f, 0.0f, 0.0f));
        Grellwick::gwImplementation::Renderer::BeginRendering();
    }

    void EndFrame() { Grellwick::gwImplementation::Renderer::EndRendering(); }

    // The pixel at (x, y) of the bound target, y pointing down.
    static Pixel ReadPixel(int x, int y)
    {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        uint8 rgba[4] = {};
        glReadPixels(x, 255 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // Extra context hooks run after (on creation) and before (on
    // destruction) the texture manager's and the render targets'.
    std::function<void()> onCreateGraphics;
    std::function<void()> onDestroyGraphics;
    std::unique_ptr<Grellwick::Graphics::RenderTarget> mTarget;
};

} // namespace VellmaraTest
