// The Dear ImGui back end on the software renderer: the terminal and the
// profiler drawn into a render target where their windows stand, the OpenGL
// state left as it was, a window of size 0, a frame time of 0, typing through
// the framework's keyboard state, and the layout file's place.
#include "grellwick/gl/graphics_2d_fixture.h"

#include "grellwick/graphics/gw_screen.h"
#include "grellwick/system/gw_input_state.h"
#include "source/core/development/developer_terminal.h"
#include "source/core/development/gw_imgui_implementation.h"
#include "source/core/development/time_profiler.h"
#include "source/core/user_data_directory.h"

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Corvanix::Core::Development::DeveloperTerminal;
using Corvanix::Core::Development::TimeProfiler;
using Grellwick::Input::Key;
namespace ImGuiBackend = Corvanix::Core::Development::ImGuiBackend;
namespace InputState = Grellwick::Input::InputState;

// A rectangle of the target, y pointing down, right and bottom excluded.
struct Area {
    int left, top, right, bottom;
};

class ImGuiBackendTest : public VellmaraTest::Gl2dTest {
protected:
    static constexpr int kSide = 256;

    void SetUp() override
    {
        Gl2dTest::SetUp();
        OpenWithTarget();
        InputState::ClearAllKeys();
        InputState::Refresh();
        // Off the target: nothing is hovered.
        InputState::UpdateMousePosition(-100, -100);
        ImGuiBackend::Initialize(Vellmara::GetUserDataDirectory());
        TimeProfiler::ClearHistories();
    }

    void TearDown() override
    {
        ImGuiBackend::Shutdown();
        // The next test starts without a remembered layout.
        std::filesystem::remove(Vellmara::GetUserDataDirectory() + "imgui.ini");
        InputState::ClearAllKeys();
        InputState::Refresh();
        TimeProfiler::ClearHistories();
        Gl2dTest::TearDown();
    }

    // One overlay frame into the cleared target, as a scene draws it inside
    // the 2D rendering state.
    void DrawFrame(const std::function<void()>& content, float deltaTime = 1.0f / 60.0f)
    {
        BeginFrame();
        ImGuiBackend::NewFrame(deltaTime);
        content();
        ImGuiBackend::RenderDrawData();
        EndFrame();
    }

    // The bound target's pixels that pass the test, inside the area.
    static int CountPixels(const Area& area, const std::function<bool(const uint8*)>& passes)
    {
        std::vector<uint8> pixels(static_cast<size_t>(kSide) * kSide * 4);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                // OpenGL's rows start at the bottom.
                const uint8* pixel = &pixels[(static_cast<size_t>(kSide - 1 - y) * kSide + x) * 4];
                count += passes(pixel) ? 1 : 0;
            }
        }
        return count;
    }

    static int CountDrawnPixels(const Area& area)
    {
        return CountPixels(area, [](const uint8* pixel) { return (pixel[0] | pixel[1] | pixel[2] | pixel[3]) != 0; });
    }

    static int CountOrangePixels(const Area& area)
    {
        // The over-budget orange is (237, 126, 37).
        return CountPixels(area, [](const uint8* pixel) {
            return pixel[0] > 200 && pixel[1] > 90 && pixel[1] < 160 && pixel[2] < 80;
        });
    }

    DeveloperTerminal mTerminal;
};

TEST_F(ImGuiBackendTest, TheTerminalDrawsWhereItsWindowStands)
{
    mTerminal.Toggle();
    mTerminal.AddLine("a line of the log");
    for (int frame = 0; frame < 2; ++frame) {
        DrawFrame([&] { mTerminal.Draw(); });
    }
    // The window opens at (10, 10) and reaches past the target's far edges;
    // its smoothed border may touch the pixels just outside.
    const Area window{10, 10, kSide, kSide};
    EXPECT_GT(CountDrawnPixels(window), (kSide - 10) * (kSide - 10) / 2);
    EXPECT_EQ(CountDrawnPixels({0, 0, kSide, 9}), 0);
    EXPECT_EQ(CountDrawnPixels({0, 0, 9, kSide}), 0);

    // Closed, only its title bar is left.
    mTerminal.Toggle();
    DrawFrame([&] { mTerminal.Draw(); });
    EXPECT_GT(CountDrawnPixels({10, 10, kSide, 20}), 0);
    EXPECT_EQ(CountDrawnPixels({10, 60, kSide, kSide}), 0);
}

TEST_F(ImGuiBackendTest, TheProfilerTableDrawsAndTurnsOrangeOverBudget)
{
    TimeProfiler profilers[3] = {TimeProfiler("Simulate", 2000), TimeProfiler("Update", 1000),
                                 TimeProfiler("Render", 8000)};
    const Area window{40, 30, 240, 230};
    const auto drawProfiler = [&] {
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(window.left), static_cast<float>(window.top)));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(window.right - window.left),
                                        static_cast<float>(window.bottom - window.top)));
        ImGui::Begin("Profiler");
        TimeProfiler::DrawTable(profilers[0], profilers[1], profilers[2]);
        ImGui::End();
    };
    struct Case {
        const char* name;
        uint64 simulate;
        bool orange;
    };
    const Case cases[] = {{"within budget", 1500, false}, {"over budget", 2500, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (TimeProfiler& profiler : profilers) {
            TimeProfiler::StartSample(profilers, static_cast<int>(&profiler - profilers));
        }
        profilers[0].RecordSample(test.simulate);
        profilers[1].RecordSample(500);
        profilers[2].RecordSample(4000);
        for (int frame = 0; frame < 2; ++frame) {
            DrawFrame(drawProfiler);
        }
        EXPECT_GT(CountDrawnPixels(window), (window.right - window.left) * (window.bottom - window.top) / 2);
        EXPECT_EQ(CountDrawnPixels({0, 0, kSide, window.top - 1}), 0);
        EXPECT_EQ(CountDrawnPixels({0, 0, window.left - 1, kSide}), 0);
        EXPECT_EQ(CountOrangePixels(window) > 0, test.orange);
        // A new window for the next case.
        for (TimeProfiler& profiler : profilers) {
            while (profiler.GetWindowSampleCount() <= TimeProfiler::kWindowSamples) {
                profiler.RecordSample(0);
            }
        }
    }
}

// The states the back end changes while it draws, as OpenGL reports them.
std::vector<int> ReadDrawingState()
{
    std::vector<int> state;
    const auto read = [&](GLenum name, int count) {
        GLint values[4] = {};
        glGetIntegerv(name, values);
        state.insert(state.end(), values, values + count);
    };
    for (const GLenum name : {GL_ACTIVE_TEXTURE, GL_CURRENT_PROGRAM, GL_TEXTURE_BINDING_2D, GL_SAMPLER_BINDING,
                              GL_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING, GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB,
                              GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA}) {
        read(name, 1);
    }
    read(GL_POLYGON_MODE, 1);
    read(GL_VIEWPORT, 4);
    read(GL_SCISSOR_BOX, 4);
    for (const GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST}) {
        state.push_back(glIsEnabled(capability));
    }
    return state;
}

TEST_F(ImGuiBackendTest, DrawingLeavesTheOpenGLStateAsItWas)
{
    mTerminal.Toggle();
    BeginFrame();
    // A state unlike the one the back end draws with.
    glScissor(3, 4, 50, 60);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
    glActiveTexture(GL_TEXTURE3);
    const std::vector<int> before = ReadDrawingState();
    ImGuiBackend::NewFrame(1.0f / 60.0f);
    mTerminal.Draw();
    ImGuiBackend::RenderDrawData();
    EXPECT_EQ(ReadDrawingState(), before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glActiveTexture(GL_TEXTURE0);
    glBlendEquation(GL_FUNC_ADD);
    EndFrame();
}

TEST_F(ImGuiBackendTest, AWindowOfSizeZeroDrawsNothing)
{
    mTerminal.Toggle();
    Grellwick::gwImplementation::SetScreenSize(0, 0);
    BeginFrame();
    const std::vector<int> before = ReadDrawingState();
    ImGuiBackend::NewFrame(1.0f / 60.0f);
    mTerminal.Draw();
    ImGuiBackend::RenderDrawData();
    EXPECT_EQ(ReadDrawingState(), before);
    EndFrame();
    Grellwick::gwImplementation::SetScreenSize(kSide, kSide);
    EXPECT_EQ(CountDrawnPixels({0, 0, kSide, kSide}), 0);
}

TEST_F(ImGuiBackendTest, AFrameTimeOfZeroStillAdvancesImGui)
{
    // ImGui refuses a frame that does not advance; a paused clock or a first
    // frame must not stop the overlay.
    for (const float deltaTime : {0.0f, -1.0f, 0.0f}) {
        DrawFrame([&] { mTerminal.Draw(); }, deltaTime);
        EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    }
    // A frame begun but never drawn is ended by the next one.
    ImGuiBackend::NewFrame(1.0f / 60.0f);
    DrawFrame([&] { mTerminal.Draw(); });
    EXPECT_GT(ImGui::GetFrameCount(), 3);
}

class ImGuiTypingTest : public ImGuiBackendTest {
protected:
    void Frame() { DrawFrame([&] { mTerminal.Draw(); }); }

    // Presses the key for two frames (held, it must not repeat), then lets go.
    void Type(Key key, bool shift = false)
    {
        if (shift) {
            InputState::SetKeyDown(Key::Shift);
        }
        InputState::SetKeyDown(key);
        Frame();
        InputState::Refresh();
        Frame();
        InputState::SetKeyUp(key);
        InputState::SetKeyUp(Key::Shift);
        InputState::Refresh();
        Frame();
    }
};

TEST_F(ImGuiTypingTest, TypedKeysReachTheTerminalsInputLine)
{
    mTerminal.Toggle();
    Frame();
    Frame();
    const std::pair<Key, bool> keys[] = {
        {Key::H, false}, {Key::I, true}, {Key::Minus, true}, {Key::Plus, true}, {Key::Minus, false},
        {Key::Plus, false}, {Key::Numpad7, false}, {Key::Key4, false}, {Key::Period, false},
        {Key::NumpadMultiply, false}, {Key::Space, false}, {Key::Comma, false}, {Key::Slash, false},
        {Key::Z, false},
    };
    for (const auto& [key, shift] : keys) {
        Type(key, shift);
    }
    Type(Key::Enter);
    const std::vector<std::string> lines(mTerminal.GetLines().begin(), mTerminal.GetLines().end());
    ASSERT_GE(lines.size(), 2u);
    // Comma and slash type nothing.
    EXPECT_EQ(lines[0], "dev$ hI_+-=74.* z");
    EXPECT_EQ(lines[1], "Command 'hI_+-=74.*' was not found.");
}

TEST_F(ImGuiBackendTest, TheLayoutFileLandsInTheUserDataFolder)
{
    mTerminal.Toggle();
    DrawFrame([&] { mTerminal.Draw(); });
    EXPECT_EQ(ImGuiBackend::GetIniPath(), Vellmara::GetUserDataDirectory() + "imgui.ini");
    ImGuiBackend::Shutdown();
    EXPECT_TRUE(std::filesystem::exists(Vellmara::GetUserDataDirectory() + "imgui.ini"));
    EXPECT_FALSE(std::filesystem::exists("imgui.ini"));
}

} // namespace
