#pragma once
// The game's application: it opens the window on construction, runs the
// frame loop of game scenes (after the splash) until the game is marked for
// closing, and answers every error report in the client by showing it in a
// message box and ending the process.

#include "grellwick/application/gw_realtime_application.h"
#include "grellwick/core/gw_error.h"

#include <string>

namespace Grellwick::Game {

class GameScene;

class GameApplication : public Application::RealtimeApplication, public Core::Error::ErrorHandlerInterface {
public:
    // Opens the window. The secondary handler (not owned, may be null) gets
    // every window hook after or before the framework's own work.
    GameApplication(const Application::WindowProperties& properties, bool resizable,
                     Application::ApplicationHandlerInterface* secondaryHandler);
    // Does not close the window: the game marks itself for closing first.
    ~GameApplication() override;

    // The current scene is closed at the end of this frame and the window
    // right after it. There is no way back.
    static void MarkForClose();
    static bool IsMarkedForClose();

    // The splash, then the first scene; returns when the window has closed.
    void RunGame(GameScene& firstScene);

    // Shows the report with its file and line and ends the process at once,
    // with no destructors and no further logging.
    void OnErrorFired(const std::string& message) override;
};

} // namespace Grellwick::Game
