#include "grellwick/game/gw_game_application.h"

#include "grellwick/game/gw_game_scene.h"
#include "grellwick/game/implementation/gwi_default_scene.h"
#include "grellwick/game/implementation/gwi_game_application_handler.h"

#include <cstdio>
#include <unistd.h>

namespace Grellwick::Game {

namespace {

using gwImplementation::GameApplicationHandler;

// Set by MarkForClose or a close request; never cleared.
bool sMarkedForClose = false;

// The report ended the program: the process goes with a failure status.
constexpr int sFatalErrorExitCode = 1;

} // namespace

GameApplication::GameApplication(const Application::WindowProperties& properties, bool resizable,
                                 Application::ApplicationHandlerInterface* secondaryHandler)
    : RealtimeApplication(&GameApplicationHandler::Instance())
{
    GameApplicationHandler& handler = GameApplicationHandler::Instance();
    handler.SetResizable(resizable);
    if (handler.GetApplication() != nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: GameApplication has already been set.");
    }
    handler.SetApplication(this);
    handler.SetSecondaryHandler(secondaryHandler);
    if (secondaryHandler != nullptr) {
        secondaryHandler->OnApplicationChanged(this);
    }
    handler.SetWindowProperties(properties);
    OpenWindow();
    Core::Error::AddErrorHandler(this);
}

GameApplication::~GameApplication()
{
    Core::Error::RemoveErrorHandler(this);
    GameApplicationHandler& handler = GameApplicationHandler::Instance();
    if (handler.GetApplication() != this) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: GameApplication was not set to this Application.");
    }
    handler.SetApplication(nullptr);
}

void GameApplication::MarkForClose() { sMarkedForClose = true; }

bool GameApplication::IsMarkedForClose() { return sMarkedForClose; }

void GameApplication::RunGame(GameScene& firstScene)
{
    gwImplementation::DefaultScene::SetNextScene(firstScene);
    RunWindow();
}

void GameApplication::OnErrorFired(const std::string& message)
{
    ShowMouseCursor(true);
    ShowMessageBox("Error Condition Triggered", message + "\n\n" + Core::Error::GetLastErrorFile() +
                                                    "  LINE: " + std::to_string(Core::Error::GetLastErrorLine()));
    // Where no one can answer the box it became a console line; it is not to
    // be lost in the stream's buffer.
    std::fflush(stdout);
    _exit(sFatalErrorExitCode);
}

} // namespace Grellwick::Game
