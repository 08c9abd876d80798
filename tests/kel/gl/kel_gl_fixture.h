#pragma once
// The window fixture of the framework's GL tests with the 3D engine's shader
// manager joined to the graphics-context hooks, a 256 x 256 render target
// and pixel read-back.

#include "grellwick/gl/gl_window_fixture.h"

#include "grellwick/graphics/gw_render_target.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/graphics/kel_shader_manager.h"

#include <GL/glew.h>

#include <array>
#include <memory>

namespace VellmaraTest {

using Pixel = std::array<int, 4>;

class KelGlTest : public GlWindowTest {
protected:
    static constexpr int kSide = 256;

    void SetUp() override
    {
        mHandler.onCreateGraphics = [] {
            Grellwick::Graphics::theTextureManager.CreateGraphicsContext();
            Grellwick::Graphics::RenderTarget::CreateAllGraphicsContexts();
            Kelvane::Graphics::theShaderManager.CreateGraphicsContext();
        };
        mHandler.onDestroyGraphics = [] {
            Kelvane::Graphics::theShaderManager.DestroyGraphicsContext();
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
        mTarget = std::make_unique<Grellwick::Graphics::RenderTarget>(kSide, kSide,
            Grellwick::Graphics::TextureFormat::ARGB8, Grellwick::Graphics::TextureFormat::None);
    }

    // Binds the target, clears it to transparent black and starts a frame.
    void BeginFrame()
    {
        Grellwick::Graphics::BindRenderTarget(*mTarget, 0);
        Grellwick::Graphics::RenderTarget::Clear(*mTarget, Grellwick::Graphics::Color(0.0f, 0.0f, 0.0f, 0.0f));
        Grellwick::gwImplementation::Renderer::BeginRendering();
    }

    void EndFrame()
    {
        Grellwick::gwImplementation::Renderer::EndRendering();
        Grellwick::Graphics::UnbindRenderTarget(*mTarget);
    }

    // The pixel in OpenGL's window coordinates (origin bottom-left) of the bound target.
    static Pixel ReadPixel(int x, int y)
    {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        uint8 rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // How many pixels of the bound target are not transparent black.
    static int CountDrawnPixels()
    {
        std::vector<uint8> pixels(static_cast<size_t>(kSide) * kSide * 4);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int drawn = 0;
        for (size_t index = 0; index < pixels.size(); index += 4) {
            drawn += (pixels[index] | pixels[index + 1] | pixels[index + 2] | pixels[index + 3]) != 0 ? 1 : 0;
        }
        return drawn;
    }

    // Closes the context and opens a new one, as a change of window mode does.
    void RecreateContext()
    {
        mApplication->SetWindowProperties(mApplication->GetWindowProperties());
    }

    std::unique_ptr<Grellwick::Graphics::RenderTarget> mTarget;
};

} // namespace VellmaraTest
