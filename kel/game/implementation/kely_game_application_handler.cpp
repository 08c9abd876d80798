/*
 * Forwards the framework's window hooks to an optional inner handler and wraps the inner handler's
 * graphics-context work with the engine's own. The singleton is created on first use and lives
 * until the process exits. Creation builds the engine modules before the inner handler's objects.
 * Destruction releases the inner handler's objects first, then the engine modules in exactly the
 * reverse of their creation order, so each module is built after, and released before, the modules
 * it was built on.
 */
#include "kel/game/implementation/kely_game_application_handler.h"

#include "kel/graphics/kel_billboards.h"
#include "kel/graphics/kel_cube_render_target.h"
#include "kel/graphics/kel_mesh.h"
#include "kel/graphics/kel_particle_manager.h"
#include "kel/graphics/kel_post_effects.h"
#include "kel/graphics/kel_render_queue.h"
#include "kel/graphics/kel_shader_manager.h"

namespace Kelvane::kelImplementation {

namespace Graphics = Kelvane::Graphics;

GameApplicationHandler& GameApplicationHandler::Instance()
{
    // A function-local static: constructed on the first call and shared by every later caller,
    // including each GameApplication in turn.
    static GameApplicationHandler handler;
    return handler;
}

void GameApplicationHandler::OnWindowOpen()
{
    // Each forwarding hook does nothing while no inner handler is set.
    if (mInnerHandler != nullptr) {
        mInnerHandler->OnWindowOpen();
    }
}

void GameApplicationHandler::OnWindowClose()
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->OnWindowClose();
    }
}

bool GameApplicationHandler::OnWindowCloseRequest()
{
    // With no inner handler the close request is granted.
    return mInnerHandler == nullptr || mInnerHandler->OnWindowCloseRequest();
}

void GameApplicationHandler::OnWindowActivated()
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->OnWindowActivated();
    }
}

void GameApplicationHandler::OnWindowDeactivated()
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->OnWindowDeactivated();
    }
}

void GameApplicationHandler::OnRealtimeUpdate()
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->OnRealtimeUpdate();
    }
}

void GameApplicationHandler::ReservedHookA()
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->ReservedHookA();
    }
}

void GameApplicationHandler::ReservedHookB()
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->ReservedHookB();
    }
}

void GameApplicationHandler::OnFilesDropped(const std::vector<std::string>& files)
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->OnFilesDropped(files);
    }
}

void GameApplicationHandler::OnApplicationChanged(Grellwick::Application::RealtimeApplication* application)
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->OnApplicationChanged(application);
    }
}

void GameApplicationHandler::CreateGraphicsContext()
{
    // The engine context comes first, so the inner handler's CreateGraphicsContext runs with every
    // engine module already built.
    CreateEngineGraphicsContext();
    if (mInnerHandler != nullptr) {
        mInnerHandler->CreateGraphicsContext();
    }
}

void GameApplicationHandler::DestroyGraphicsContext()
{
    if (mInnerHandler != nullptr) {
        mInnerHandler->DestroyGraphicsContext();
    }
    // Last, so the engine modules still exist while the inner handler releases its objects.
    DestroyEngineGraphicsContext();
}

// Meshes and programs first: the later modules build their objects from them.
void CreateEngineGraphicsContext()
{
    // Each call here pairs with a destroy call at the mirrored position in
    // DestroyEngineGraphicsContext; a module added here needs its destroy call at the matching
    // place there.
    Graphics::CreateGraphicsContext();
    Graphics::theShaderManager.CreateGraphicsContext();
    Graphics::TheParticleManager().CreateGraphicsContext();
    Graphics::CreateBillboardsContext();
    Graphics::TheRenderQueue().CreateGraphicsContext();
    Graphics::CreateCubeTargetsContext();
    Graphics::CreatePostEffectsContext();
}

void DestroyEngineGraphicsContext()
{
    Graphics::DestroyPostEffectsContext();
    Graphics::DestroyCubeTargetsContext();
    Graphics::TheRenderQueue().DestroyGraphicsContext();
    Graphics::DestroyBillboardsContext();
    Graphics::TheParticleManager().DestroyGraphicsContext();
    Graphics::theShaderManager.DestroyGraphicsContext();
    Graphics::DestroyGraphicsContext();
}

} // namespace Kelvane::kelImplementation
