// The racing scene's frame as a player gets it, measured from outside the
// engine: the client runs as the program runs it (RunClient: the default
// settings, a 1280 x 720 window, the splash, then local practice on the
// default racetrack with the racecar standing on its grid place), its frames
// are timed at the window's buffer swap, and its draw calls are counted by
// wrapping the GL entry points it calls, each draw sorted into the pass of the
// framebuffer it draws into. Built once per swarm size (100 creatures, or 200
// in the large-swarm build). It needs a display and the build's data folder:
// run it by hand under xvfb-run on a Release build; it is not part of CI.
//
// Counters: "fps" and "frame_ms" over the measured frames (the simulation
// steps, the render and the present of each); "first_racing_frame_s" from
// the client's start to the first racing frame shown (the splash included),
// and "first_racing_frame_duration_s" of it the first racing frame alone
// (from the last splash frame shown; it also draws the environment map);
// per pass, draw calls per frame ("<pass>_draws") and those of them that draw
// a racecar mesh ("<pass>_swarm_draws", the swarm's creatures, with the
// racecar's body among them when it shares their batch) with the instances
// they draw ("<pass>_swarm_instances"). The passes: shadows, scene_opaque,
// scene_decals, scene_blended (transparent graphics, particles, billboards),
// post_effects (ambient occlusion and bloom), tone_map, and window (the 3D
// image and the 2D interface). The environment map is drawn once, in the
// first racing frame, and so is not among the measured frames.
#include "bench/bench_working_folder.h"
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/graphics/gw_render_target.h"
#include "kel/graphics/kel_mesh.h"
#include "source/core/game_settings.h"
#include "source/game_client/client_start_up.h"
#include "source/game_client/scenes/scene_manager.h"
#include "source/game_state/racecar_state.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Grellwick::Graphics::RenderTarget;
using Vellmara::GameClient::SceneId;
namespace SceneManager = Vellmara::GameClient::SceneManager;

// Frames that settle the first ones' work (the environment map, the first
// uploads) before any is measured.
constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 50;

enum Pass : size_t { kShadows, kSceneOpaque, kSceneDecals, kSceneBlended, kPostEffects, kToneMap, kWindow, kPassCount };
constexpr std::array<const char*, kPassCount> kPassNames = {
    "shadows", "scene_opaque", "scene_decals", "scene_blended", "post_effects", "tone_map", "window"};

struct PassCounts {
    double draws = 0;
    double swarmDraws = 0;
    double swarmInstances = 0;
};

// What the wrapped entry points see; process-wide because they are plain
// functions that the engine calls.
struct FrameMeasurement {
    // Framebuffer names of the engine's targets, found once the racing scene
    // has built them; 0 is the window.
    GLint shadowFramebuffer = -1;
    GLint sceneFramebuffer = -1;
    GLint presentationFramebuffer = -1;
    // Vertex arrays of the racecar meshes, of the decal box and of the
    // full-screen quad that the post effects draw with.
    std::vector<GLuint> racecarVertexArrays;
    GLuint decalVertexArray = 0;
    GLuint quadVertexArray = 0;

    GLuint boundFramebuffer = 0;
    GLuint boundVertexArray = 0;

    bool counting = false;
    std::array<PassCounts, kPassCount> passes{};
    int racingFrames = 0;
    Clock::time_point clientStart;
    Clock::time_point measureStart;
    Clock::time_point lastFrameShown;
    double firstRacingFrameSeconds = 0.0;
    double firstRacingFrameDuration = 0.0;
    double measuredSeconds = 0.0;
};

FrameMeasurement& Measurement()
{
    static FrameMeasurement measurement;
    return measurement;
}

Pass PassOfDraw(const FrameMeasurement& measurement)
{
    const auto framebuffer = static_cast<GLint>(measurement.boundFramebuffer);
    if (framebuffer == 0) {
        return kWindow;
    }
    if (framebuffer == measurement.shadowFramebuffer) {
        return kShadows;
    }
    if (framebuffer == measurement.presentationFramebuffer) {
        return kToneMap;
    }
    if (framebuffer != measurement.sceneFramebuffer) {
        return kPostEffects;
    }
    if (measurement.boundVertexArray == measurement.decalVertexArray) {
        return kSceneDecals;
    }
    if (glIsEnabled(GL_BLEND) == GL_FALSE) {
        return kSceneOpaque;
    }
    // The effects blend their results back into the scene through a full-screen quad.
    return measurement.boundVertexArray == measurement.quadVertexArray ? kPostEffects : kSceneBlended;
}

void CountDraw(GLsizei instances)
{
    FrameMeasurement& measurement = Measurement();
    if (!measurement.counting) {
        return;
    }
    PassCounts& pass = measurement.passes[PassOfDraw(measurement)];
    ++pass.draws;
    if (std::ranges::find(measurement.racecarVertexArrays, measurement.boundVertexArray) !=
        measurement.racecarVertexArrays.end()) {
        ++pass.swarmDraws;
        pass.swarmInstances += instances;
    }
}

GLint FramebufferOf(const RenderTarget* target)
{
    if (target == nullptr) {
        return -1;
    }
    // Binding is the only way to learn the name; nothing draws between frames.
    auto& bound = const_cast<RenderTarget&>(*target);
    Grellwick::Graphics::BindRenderTarget(bound, 0);
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    Grellwick::Graphics::UnbindRenderTarget(bound);
    return framebuffer;
}

GLuint VertexArrayOf(Kelvane::Core::MeshHandle mesh)
{
    if (!Kelvane::Graphics::IsVisualMeshRegistered(mesh)) {
        return 0;
    }
    return Kelvane::Graphics::GetVisualMesh(mesh)->vertexArray;
}

// The racecar meshes as the swarm's graphics hold them (the mesh cache gives
// the same handle for the same file).
std::vector<GLuint> RacecarVertexArrays()
{
    std::vector<GLuint> vertexArrays;
    for (const uint8 meshId : Vellmara::GameState::GetRacecarMeshIds()) {
        const Kelvane::Core::MeshHandle mesh =
            Kelvane::Core::MeshManager::CreateMeshFromFile(Vellmara::GameState::GetRacecarMeshFile(meshId));
        if (const GLuint vertexArray = VertexArrayOf(mesh); vertexArray != 0) {
            vertexArrays.push_back(vertexArray);
        }
        Kelvane::Core::MeshManager::DestroyMesh(mesh);
    }
    return vertexArrays;
}

void FindPasses(FrameMeasurement& measurement)
{
    Kelvane::Game::GameScene& scene = *SceneManager::GetScene(SceneId::RacingScene);
    measurement.sceneFramebuffer = FramebufferOf(scene.GetSceneTarget());
    measurement.presentationFramebuffer = FramebufferOf(scene.GetPresentationTarget());
    if (scene.GetShadows() != nullptr) {
        measurement.shadowFramebuffer = FramebufferOf(&scene.GetShadows()->GetShadowTarget());
    }
    measurement.racecarVertexArrays = RacecarVertexArrays();
    measurement.decalVertexArray = VertexArrayOf(Kelvane::Graphics::GetBoxMesh());
    measurement.quadVertexArray = VertexArrayOf(Kelvane::Graphics::GetFullScreenQuadMesh());
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// After each shown frame: the racing frames are counted, the warm-up ones
// skipped, and once the measured ones are done the window is asked to close,
// as its close button would.
void OnFrameShown()
{
    FrameMeasurement& measurement = Measurement();
    const Clock::time_point previousFrameShown = std::exchange(measurement.lastFrameShown, Clock::now());
    // The window shows frames of its own while it opens, before any scene exists.
    const Grellwick::Game::GameScene* current = Grellwick::Game::GameScene::GetCurrentScene();
    if (current == nullptr || current != SceneManager::GetScene(SceneId::RacingScene)) {
        return;
    }
    ++measurement.racingFrames;
    if (measurement.racingFrames == 1) {
        measurement.firstRacingFrameSeconds = SecondsSince(measurement.clientStart);
        measurement.firstRacingFrameDuration = SecondsSince(previousFrameShown);
    }
    if (measurement.racingFrames == kWarmUpFrames) {
        FindPasses(measurement);
        measurement.counting = true;
        measurement.measureStart = Clock::now();
    }
    if (measurement.racingFrames == kWarmUpFrames + kMeasuredFrames) {
        measurement.counting = false;
        measurement.measuredSeconds = SecondsSince(measurement.measureStart);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

// The wrapped entry points: each calls the real one, then counts. GLEW's
// entry points are pointers that glewInit fills, so they are wrapped after
// every glewInit; the others are functions that this program's definitions
// stand in for.
struct GlewEntryPoints {
    PFNGLDRAWELEMENTSINSTANCEDPROC drawElementsInstanced = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLBINDVERTEXARRAYPROC bindVertexArray = nullptr;
};

GlewEntryPoints& RealGlew()
{
    static GlewEntryPoints entryPoints;
    return entryPoints;
}

template <typename Function>
Function RealFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void GLAPIENTRY DrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances)
{
    RealGlew().drawElementsInstanced(mode, count, type, indices, instances);
    CountDraw(instances);
}

void GLAPIENTRY BindFramebuffer(GLenum target, GLuint framebuffer)
{
    RealGlew().bindFramebuffer(target, framebuffer);
    if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) {
        Measurement().boundFramebuffer = framebuffer;
    }
}

void GLAPIENTRY BindVertexArray(GLuint vertexArray)
{
    RealGlew().bindVertexArray(vertexArray);
    Measurement().boundVertexArray = vertexArray;
}

} // namespace

extern "C" {

GLenum GLEWAPIENTRY glewInit()
{
    const GLenum result = RealFunction<GLenum (*)()>("glewInit")();
    GlewEntryPoints& real = RealGlew();
    real = {__glewDrawElementsInstanced, __glewBindFramebuffer, __glewBindVertexArray};
    __glewDrawElementsInstanced = real.drawElementsInstanced != nullptr ? DrawElementsInstanced : nullptr;
    __glewBindFramebuffer = real.bindFramebuffer != nullptr ? BindFramebuffer : nullptr;
    __glewBindVertexArray = real.bindVertexArray != nullptr ? BindVertexArray : nullptr;
    return result;
}

void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto real = RealFunction<void(GLAPIENTRY*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    real(mode, first, count);
    CountDraw(1);
}

void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static const auto real = RealFunction<void(GLAPIENTRY*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    real(mode, count, type, indices);
    CountDraw(1);
}

// The program reaches SDL through its own forwarding functions, so the swap
// is caught at link time (--wrap) rather than by interposing the symbol.
void __real_SDL_GL_SwapWindow(SDL_Window* window);

void __wrap_SDL_GL_SwapWindow(SDL_Window* window)
{
    __real_SDL_GL_SwapWindow(window);
    OnFrameShown();
}

} // extern "C"

namespace {

void RacingSceneFrame(benchmark::State& state)
{
    // The client reads "data/" from its working folder and keeps its settings
    // and log in the user data folder: both are the benchmark's own.
    VellmaraBench::WorkingFolder folder;
    std::filesystem::create_directory_symlink(VELLMARA_DATA_FOLDER, "data");
    const std::string work = std::filesystem::current_path().string();
    setenv("HOME", work.c_str(), 1);
    setenv("XDG_DATA_HOME", work.c_str(), 1);

    FrameMeasurement& measurement = Measurement();
    for (auto _ : state) {
        measurement.clientStart = Clock::now();
        Vellmara::GameClient::RunClient(Vellmara::GameSettings());
        state.SetIterationTime(measurement.measuredSeconds);
    }
    if (measurement.racingFrames < kWarmUpFrames + kMeasuredFrames) {
        state.SkipWithError("the client closed before the racing frames were measured");
        return;
    }
    state.counters["fps"] = kMeasuredFrames / measurement.measuredSeconds;
    state.counters["frame_ms"] = 1000.0 * measurement.measuredSeconds / kMeasuredFrames;
    state.counters["first_racing_frame_s"] = measurement.firstRacingFrameSeconds;
    state.counters["first_racing_frame_duration_s"] = measurement.firstRacingFrameDuration;
    for (size_t pass = 0; pass < kPassCount; ++pass) {
        const PassCounts& counts = measurement.passes[pass];
        const std::string name = kPassNames[pass];
        state.counters[name + "_draws"] = counts.draws / kMeasuredFrames;
        state.counters[name + "_swarm_draws"] = counts.swarmDraws / kMeasuredFrames;
        state.counters[name + "_swarm_instances"] = counts.swarmInstances / kMeasuredFrames;
    }
}

} // namespace

BENCHMARK(RacingSceneFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
