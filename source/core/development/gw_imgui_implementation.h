#pragma once
// Our own platform and OpenGL back end of Dear ImGui, the developer overlay's
// toolkit. It feeds ImGui from the framework's window size and keyboard and
// mouse state (which the window layer fills from SDL's events), hands the
// clipboard to SDL, makes the font texture through the framework's texture
// manager and draws ImGui's lists with the framework's 2D program inside its
// 2D rendering state. Main thread only, with the graphics context current.
//
// Between NewFrame and RenderDrawData of one frame any code may issue ImGui
// calls (the terminal, the profiler window, the network graphs).

#include "grellwick/graphics/gw_texture_manager.h"

#include <string>

namespace Corvanix::Core::Development::ImGuiBackend {

// Once, after the window and its graphics context exist. ImGui keeps its
// window layout in userDataFolder + "imgui.ini".
void Initialize(const std::string& userDataFolder);
// Destroys the ImGui context and gives the font texture back.
void Shutdown();
bool IsInitialized();

// Feeds the input and starts an ImGui frame; deltaTime in seconds. A frame
// time of 0 or less (a first frame, a paused clock) is replaced by a small
// positive one: ImGui refuses a frame that does not advance.
void NewFrame(float deltaTime);
// Ends the frame and draws it into the bound target. Every OpenGL state it
// changes is restored; a window of size 0 draws nothing.
void RenderDrawData();

// The ImGui layout file, for as long as the back end is initialised.
const std::string& GetIniPath();
Grellwick::Graphics::TextureHandle GetFontTexture();

} // namespace Corvanix::Core::Development::ImGuiBackend
