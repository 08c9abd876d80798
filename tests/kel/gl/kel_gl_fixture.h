#pragma once
// The framework's 2D GL fixture (a 256 x 256 render target and pixel
// read-back) with the 3D engine's visual meshes, shader manager and render
// queue joined to the graphics-context hooks, in the engine's order.

#include "grellwick/gl/graphics_2d_fixture.h"

#include "kel/graphics/kel_mesh.h"
#include "kel/graphics/kel_render_queue.h"
#include "kel/graphics/kel_shader_manager.h"

#include <GL/glew.h>

#include <vector>

namespace VellmaraTest {

class KelGlTest : public Gl2dTest {
protected:
    static constexpr int kSide = 256;

    void SetUp() override
    {
        Gl2dTest::SetUp();
        onCreateGraphics = [] {
            Kelvane::Graphics::CreateGraphicsContext();
            Kelvane::Graphics::theShaderManager.CreateGraphicsContext();
            Kelvane::Graphics::TheRenderQueue().CreateGraphicsContext();
        };
        onDestroyGraphics = [] {
            Kelvane::Graphics::TheRenderQueue().DestroyGraphicsContext();
            Kelvane::Graphics::theShaderManager.DestroyGraphicsContext();
            Kelvane::Graphics::DestroyGraphicsContext();
        };
    }

    void EndFrame()
    {
        Gl2dTest::EndFrame();
        Grellwick::Graphics::UnbindRenderTarget(*mTarget);
    }

    // The pixel in OpenGL's window coordinates (origin bottom-left) of the bound target.
    static Pixel ReadGlPixel(int x, int y)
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

};

} // namespace VellmaraTest
