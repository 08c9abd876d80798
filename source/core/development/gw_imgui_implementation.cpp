#include "source/core/development/gw_imgui_implementation.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/system/gw_input.h"

#include <GL/glew.h>
#include <SDL.h>
#include <imgui.h>

#include <cmath>

namespace Corvanix::Core::Development::ImGuiBackend {

namespace {

using Grellwick::Input::Key;
namespace InputState = Grellwick::Input::InputState;

// ImGui keeps a pointer to the ini file name, so the text lives here for as
// long as the context does.
std::string sIniPath;
Grellwick::Graphics::TextureHandle sFontTexture;
// SDL hands the clipboard out in a buffer of its own; ImGui reads our copy
// until the next request.
std::string sClipboardText;
// Between NewFrame and RenderDrawData. ImGui refuses a frame begun over an
// unfinished one, and a render without a frame.
bool sFrameOpen = false;

// Stands in for a frame time of 0 or less (or not a number).
constexpr float kSmallestDeltaTime = 0.0001f;

bool IsDown(Key key) { return InputState::IsKeyDown(key); }

void SetClipboardText(void*, const char* text) { SDL_SetClipboardText(text); }

const char* GetClipboardText(void*)
{
    char* text = SDL_GetClipboardText();
    sClipboardText = text != nullptr ? text : "";
    SDL_free(text);
    return sClipboardText.c_str();
}

void MapKeys(ImGuiIO& io)
{
    const std::pair<ImGuiKey_, Key> map[] = {
        {ImGuiKey_Tab, Key::Tab}, {ImGuiKey_LeftArrow, Key::LeftArrow}, {ImGuiKey_RightArrow, Key::RightArrow},
        {ImGuiKey_UpArrow, Key::UpArrow}, {ImGuiKey_DownArrow, Key::DownArrow}, {ImGuiKey_PageUp, Key::PageUp},
        {ImGuiKey_PageDown, Key::PageDown}, {ImGuiKey_Home, Key::Home}, {ImGuiKey_End, Key::End},
        {ImGuiKey_Insert, Key::Insert}, {ImGuiKey_Delete, Key::Delete}, {ImGuiKey_Backspace, Key::Backspace},
        {ImGuiKey_Space, Key::Space}, {ImGuiKey_Enter, Key::Enter}, {ImGuiKey_Escape, Key::Escape},
        {ImGuiKey_A, Key::A}, {ImGuiKey_C, Key::C}, {ImGuiKey_V, Key::V}, {ImGuiKey_X, Key::X},
        {ImGuiKey_Y, Key::Y}, {ImGuiKey_Z, Key::Z},
    };
    for (const auto& [imguiKey, key] : map) {
        io.KeyMap[imguiKey] = static_cast<int>(key);
    }
}

// The character a key types, or 0. Only these keys type; Caps Lock is not
// looked at.
char CharacterOfKey(Key key, bool shift)
{
    const int code = static_cast<int>(key);
    if (key >= Key::Key0 && key <= Key::Key9) {
        return static_cast<char>('0' + code - static_cast<int>(Key::Key0));
    }
    if (key >= Key::Numpad0 && key <= Key::Numpad9) {
        return static_cast<char>('0' + code - static_cast<int>(Key::Numpad0));
    }
    if (key >= Key::A && key <= Key::Z) {
        return static_cast<char>((shift ? 'A' : 'a') + code - static_cast<int>(Key::A));
    }
    switch (key) {
    case Key::Space: return ' ';
    case Key::Period:
    case Key::NumpadPeriod: return '.';
    case Key::Minus: return shift ? '_' : '-';
    case Key::Plus: return shift ? '+' : '=';
    case Key::NumpadAdd: return '+';
    case Key::NumpadSubtract: return '-';
    case Key::NumpadMultiply: return '*';
    case Key::NumpadDivide: return '/';
    default: return 0;
    }
}

void FeedMouse(ImGuiIO& io)
{
    if (io.WantSetMousePos) {
        Grellwick::Input::SetMousePosition(Grellwick::Math::Vector2{io.MousePos.x, io.MousePos.y});
    }
    else {
        const Grellwick::Math::Vector2 position = Grellwick::Input::GetMousePosition();
        io.MousePos = ImVec2(position.x, position.y);
    }
    io.MouseWheel = InputState::GetMouseWheelDelta();
    io.MouseDown[0] = IsDown(Key::LeftMouse);
    io.MouseDown[1] = IsDown(Key::RightMouse);
    io.MouseDown[2] = IsDown(Key::Mouse3);
}

void FeedKeyboard(ImGuiIO& io)
{
    io.KeyCtrl = IsDown(Key::Control);
    io.KeyShift = IsDown(Key::Shift);
    io.KeyAlt = IsDown(Key::Alt);
    for (int code = 0; code < Grellwick::Input::kKeyCount; ++code) {
        const Key key = static_cast<Key>(code);
        io.KeysDown[code] = IsDown(key);
        // Typed on the press edge only: holding a key does not repeat it.
        if (InputState::IsKeyPressed(key)) {
            const char character = CharacterOfKey(key, io.KeyShift);
            if (character != 0) {
                io.AddInputCharacter(static_cast<unsigned int>(character));
            }
        }
    }
}

// The OpenGL state that drawing the lists changes, as it was before.
struct SavedOpenGLState {
    GLint activeTexture = 0;
    GLint program = 0;
    GLint texture = 0;
    GLint sampler = 0;
    GLint arrayBuffer = 0;
    GLint vertexArray = 0;
    GLint polygonMode[2] = {};
    GLint viewport[4] = {};
    GLint scissorBox[4] = {};
    GLint blendSourceRgb = 0;
    GLint blendDestinationRgb = 0;
    GLint blendSourceAlpha = 0;
    GLint blendDestinationAlpha = 0;
    GLint blendEquationRgb = 0;
    GLint blendEquationAlpha = 0;
    GLboolean blend = GL_FALSE;
    GLboolean cullFace = GL_FALSE;
    GLboolean depthTest = GL_FALSE;
    GLboolean scissorTest = GL_FALSE;
};

bool HasSamplerObjects() { return glBindSampler != nullptr; }

SavedOpenGLState SaveOpenGLState()
{
    SavedOpenGLState state;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
    if (HasSamplerObjects()) {
        glGetIntegerv(GL_SAMPLER_BINDING, &state.sampler);
    }
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &state.vertexArray);
    glGetIntegerv(GL_POLYGON_MODE, state.polygonMode);
    glGetIntegerv(GL_VIEWPORT, state.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, state.scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &state.blendSourceRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &state.blendDestinationRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &state.blendSourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &state.blendDestinationAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &state.blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &state.blendEquationAlpha);
    state.blend = glIsEnabled(GL_BLEND);
    state.cullFace = glIsEnabled(GL_CULL_FACE);
    state.depthTest = glIsEnabled(GL_DEPTH_TEST);
    state.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    return state;
}

void SetEnabled(GLenum capability, GLboolean enabled)
{
    if (enabled) {
        glEnable(capability);
    }
    else {
        glDisable(capability);
    }
}

void RestoreOpenGLState(const SavedOpenGLState& state)
{
    glUseProgram(static_cast<GLuint>(state.program));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(state.texture));
    if (HasSamplerObjects()) {
        glBindSampler(0, static_cast<GLuint>(state.sampler));
    }
    glActiveTexture(static_cast<GLenum>(state.activeTexture));
    glBindVertexArray(static_cast<GLuint>(state.vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(state.arrayBuffer));
    glBlendEquationSeparate(static_cast<GLenum>(state.blendEquationRgb), static_cast<GLenum>(state.blendEquationAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(state.blendSourceRgb), static_cast<GLenum>(state.blendDestinationRgb),
                        static_cast<GLenum>(state.blendSourceAlpha), static_cast<GLenum>(state.blendDestinationAlpha));
    SetEnabled(GL_BLEND, state.blend);
    SetEnabled(GL_CULL_FACE, state.cullFace);
    SetEnabled(GL_DEPTH_TEST, state.depthTest);
    SetEnabled(GL_SCISSOR_TEST, state.scissorTest);
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(state.polygonMode[0]));
    glViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
    glScissor(state.scissorBox[0], state.scissorBox[1], state.scissorBox[2], state.scissorBox[3]);
}

// The program, projection and blend factors stay as the framework's 2D
// renderer set them: its program reads the position at attribute 0, the
// colour at 1 and the texture coordinates at 2, which is ImGui's vertex
// layout once the attributes point at the right offsets.
void SetDrawingState(int framebufferWidth, int framebufferHeight)
{
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    if (HasSamplerObjects()) {
        glBindSampler(0, 0);
    }
}

void SetVertexLayout()
{
    static_assert(sizeof(ImDrawVert) == 20, "ImGui's vertex is two floats of position, two of uv and a colour word");
    const GLsizei stride = sizeof(ImDrawVert);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(IM_OFFSETOF(ImDrawVert, pos)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(IM_OFFSETOF(ImDrawVert, col)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(IM_OFFSETOF(ImDrawVert, uv)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
}

void DrawCommand(const ImDrawCmd& command, int framebufferHeight, size_t indexOffset)
{
    if (command.GetTexID() != ImTextureID{}) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "If more than one texture id is needed, see comment.");
    }
    // Every list draws with the one font texture: the atlas's texture id
    // stays unset.
    Grellwick::Graphics::theTextureManager.BindTexture(sFontTexture);
    const ImVec4& clip = command.ClipRect;
    glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(framebufferHeight - clip.w),
              static_cast<GLsizei>(clip.z - clip.x), static_cast<GLsizei>(clip.w - clip.y));
    static_assert(sizeof(ImDrawIdx) == 2, "the index buffer holds 16-bit indices");
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(indexOffset));
}

void DrawList(const ImDrawList& list, int framebufferHeight)
{
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                 list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list.IdxBuffer.Data, GL_STREAM_DRAW);
    size_t indexOffset = 0;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        if (command.UserCallback != nullptr) {
            // The reset marker is a value, not a function; nothing here draws
            // with changed state, so there is nothing to reset.
            if (command.UserCallback != ImDrawCallback_ResetRenderState) {
                command.UserCallback(&list, &command);
            }
        }
        else {
            DrawCommand(command, framebufferHeight, indexOffset);
        }
        indexOffset += command.ElemCount * sizeof(ImDrawIdx);
    }
}

void DrawLists(const ImDrawData& drawData, int framebufferWidth, int framebufferHeight)
{
    const SavedOpenGLState saved = SaveOpenGLState();
    SetDrawingState(framebufferWidth, framebufferHeight);
    // The texture binding is restored behind the texture manager's back, so
    // its record of unit 0 may name the font texture while another one is
    // bound: passing through no texture makes the font's bind a real one.
    Grellwick::Graphics::theTextureManager.BindTexture(Grellwick::Graphics::InvalidTexture());

    // Made and deleted within the frame: nothing of them survives it.
    GLuint vertexArray = 0;
    GLuint buffers[2] = {};
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    SetVertexLayout();
    for (int index = 0; index < drawData.CmdListsCount; ++index) {
        DrawList(*drawData.CmdLists[index], framebufferHeight);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vertexArray);
    RestoreOpenGLState(saved);
}

void CreateFontTexture(ImGuiIO& io)
{
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The atlas is white with coverage in alpha, so the manager's swap of red
    // and blue changes nothing; it premultiplies the alpha as for any texture.
    sFontTexture = Grellwick::Graphics::theTextureManager.CreateTextureFromPixels(
        static_cast<Grellwick::Graphics::PixelSpace>(width), static_cast<Grellwick::Graphics::PixelSpace>(height),
        Grellwick::Graphics::TextureFormat::ARGB8, pixels, true);
}

} // namespace

void Initialize(const std::string& userDataFolder)
{
    sIniPath = userDataFolder + "imgui.ini";
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = sIniPath.c_str();
    io.SetClipboardTextFn = SetClipboardText;
    io.GetClipboardTextFn = GetClipboardText;
    io.ClipboardUserData = nullptr;
    MapKeys(io);
    ImGui::StyleColorsClassic();
    CreateFontTexture(io);
}

void Shutdown()
{
    if (ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    ImGui::DestroyContext();
    sFrameOpen = false;
    Grellwick::Graphics::theTextureManager.DestroyTexture(sFontTexture);
    sFontTexture = Grellwick::Graphics::InvalidTexture();
    sClipboardText.clear();
}

bool IsInitialized() { return ImGui::GetCurrentContext() != nullptr; }

void NewFrame(float deltaTime)
{
    // A frame whose drawing was skipped (no graphics context, say) is ended
    // without drawing; its end empties the typed characters, so it comes first.
    if (sFrameOpen) {
        ImGui::EndFrame();
    }
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(Grellwick::Graphics::ScreenWidth()),
                            static_cast<float>(Grellwick::Graphics::ScreenHeight()));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    io.DeltaTime = deltaTime > kSmallestDeltaTime ? deltaTime : kSmallestDeltaTime;
    FeedMouse(io);
    FeedKeyboard(io);
    ImGui::NewFrame();
    sFrameOpen = true;
}

void RenderDrawData()
{
    if (!sFrameOpen) {
        return;
    }
    sFrameOpen = false;
    ImGui::Render();
    ImDrawData* drawData = ImGui::GetDrawData();
    const ImGuiIO& io = ImGui::GetIO();
    const int framebufferWidth = static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x);
    const int framebufferHeight = static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y);
    if (drawData == nullptr || framebufferWidth == 0 || framebufferHeight == 0) {
        return;
    }
    drawData->ScaleClipRects(io.DisplayFramebufferScale);
    DrawLists(*drawData, framebufferWidth, framebufferHeight);
}

const std::string& GetIniPath() { return sIniPath; }
Grellwick::Graphics::TextureHandle GetFontTexture() { return sFontTexture; }

} // namespace Corvanix::Core::Development::ImGuiBackend
