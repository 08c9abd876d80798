// The real game client, started as the player starts it, with a user data
// folder of its own: it logs its start and versions, shows the splash in its
// window, is ended by SIGTERM (SDL turns it into the quit event) or by the
// window's close, saves "settings.cfg" and shuts down cleanly. A damaged
// settings file survives, options given for one run are not saved, and
// "--multi" starts the other players' copies of the program. After the splash
// the race runs, Escape leads to the title and out; a windowed server ends at
// the race with the disabled-multiplayer error.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using VellmaraTest::ReadWholeFile;

// Bounds against a hang, not timing assertions.
template <typename Condition>
bool WaitFor(Condition condition, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The test's own connection to the virtual display, to find the client's
// window, look at it and close it as a window manager would.
class DisplayConnection {
public:
    DisplayConnection() : mDisplay(XOpenDisplay(nullptr))
    {
        // A window that goes away between two requests is no reason to end
        // the test program, which is Xlib's default answer.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    ~DisplayConnection()
    {
        if (mDisplay != nullptr) {
            XCloseDisplay(mDisplay);
        }
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    bool IsOpen() const { return mDisplay != nullptr; }

    // The viewable window the process made (SDL names its process on its
    // windows), or 0.
    Window FindWindowOf(pid_t process) { return Search(DefaultRootWindow(mDisplay), process); }

    // The 64 x 64 pixels at the window's centre (0xRRGGBB); none when the
    // window cannot be read.
    std::vector<unsigned long> CentrePixels(Window window)
    {
        std::vector<unsigned long> pixels;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(mDisplay, window, &attributes) == 0 || attributes.width < 64 || attributes.height < 64) {
            return pixels;
        }
        XImage* image = XGetImage(mDisplay, window, attributes.width / 2 - 32, attributes.height / 2 - 32, 64, 64,
                                  AllPlanes, ZPixmap);
        if (image == nullptr) {
            return pixels;
        }
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // True when some pixel near the window's centre is not black.
    bool ShowsSomethingAtTheCentre(Window window)
    {
        const std::vector<unsigned long> pixels = CentrePixels(window);
        return std::any_of(pixels.begin(), pixels.end(), [](unsigned long pixel) { return pixel != 0; });
    }

    // The mean colour (red, green, blue, 0 to 255) near the window's centre;
    // black when the window cannot be read.
    std::array<int, 3> CentreColour(Window window)
    {
        std::array<unsigned long, 3> sum{};
        const std::vector<unsigned long> pixels = CentrePixels(window);
        for (const unsigned long pixel : pixels) {
            sum[0] += (pixel >> 16) & 0xFF;
            sum[1] += (pixel >> 8) & 0xFF;
            sum[2] += pixel & 0xFF;
        }
        const unsigned long count = std::max<unsigned long>(pixels.size(), 1);
        return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count)};
    }

    // A key pressed and released in the window, as the player types it: the
    // window gets the keyboard focus first.
    void TypeKey(Window window, KeySym key)
    {
        XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
        XFlush(mDisplay);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = mDisplay;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(mDisplay);
            event.xkey.time = CurrentTime;
            event.xkey.same_screen = True;
            event.xkey.keycode = XKeysymToKeycode(mDisplay, key);
            XSendEvent(mDisplay, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
            XFlush(mDisplay);
            // Held over a few of the game's frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(type == KeyPress ? 1500 : 200));
        }
    }

    // What a window manager sends when the player clicks the close button.
    void RequestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(mDisplay, window, False, NoEventMask, &event);
        XFlush(mDisplay);
    }

private:
    Window Search(Window window, pid_t process)
    {
        if (IsViewableWindowOf(window, process)) {
            return window;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(mDisplay, window, &root, &parent, &children, &count) == 0) {
            return 0;
        }
        Window found = 0;
        for (unsigned int index = 0; index < count && found == 0; ++index) {
            found = Search(children[index], process);
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    bool IsViewableWindowOf(Window window, pid_t process)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const Atom pidAtom = XInternAtom(mDisplay, "_NET_WM_PID", False);
        if (XGetWindowProperty(mDisplay, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining,
                               &data) != Success ||
            data == nullptr) {
            return false;
        }
        const bool ours = format == 32 && items == 1 && *reinterpret_cast<long*>(data) == process;
        XFree(data);
        XWindowAttributes attributes{};
        return ours && XGetWindowAttributes(mDisplay, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    ::Display* mDisplay;
};

class ClientProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDisplay.IsOpen());
        mRoot = std::filesystem::current_path() / testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(mRoot / "work");
        std::filesystem::create_directories(UserFolder());
        std::filesystem::create_directory_symlink(VELLMARA_DATA_FOLDER, mRoot / "work" / "data");
    }
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    std::filesystem::path UserFolder() const { return mRoot / "xdg" / "Corvanix" / "Vellmara"; }
    std::string UserFile(const std::string& name) const { return (UserFolder() / name).string(); }

    pid_t Start(std::vector<std::string> options)
    {
        options.insert(options.begin(), VELLMARA_PROGRAM);
        const pid_t child = fork();
        if (child == 0) {
            StartProgram(options);
        }
        return child;
    }

    // The client's window once it is open, or 0.
    Window WaitForWindow(pid_t process)
    {
        Window window = 0;
        WaitFor([&] { return (window = mDisplay.FindWindowOf(process)) != 0; }, 120);
        return window;
    }

    // The exit status of a child (-1 when it did not end and was killed).
    static int WaitForExit(pid_t process)
    {
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(process, &status, WNOHANG) == process; }, 120);
        if (!ended) {
            kill(process, SIGKILL);
            waitpid(process, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Starts the client, waits until its window is open, ends it with
    // SIGTERM and returns its exit status.
    int RunUntilTerminated(std::vector<std::string> options)
    {
        const pid_t child = Start(std::move(options));
        EXPECT_NE(WaitForWindow(child), 0u);
        kill(child, SIGTERM);
        return WaitForExit(child);
    }

    DisplayConnection mDisplay;

private:
    [[noreturn]] void StartProgram(const std::vector<std::string>& options)
    {
        std::filesystem::current_path(mRoot / "work");
        setenv("XDG_DATA_HOME", (mRoot / "xdg").c_str(), 1);
        setenv("HOME", mRoot.c_str(), 1);
        // Leaks are checked by the test programs; the windowed program ends
        // with system libraries' allocations that the checker cannot name.
        setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
        std::vector<char*> arguments;
        for (const std::string& option : options) {
            arguments.push_back(const_cast<char*>(option.c_str()));
        }
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        _exit(127);
    }

    std::filesystem::path mRoot;
};

// The arguments a process was started with.
std::vector<std::string> ArgumentsOf(pid_t process)
{
    std::ifstream file("/proc/" + std::to_string(process) + "/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return arguments;
}

// A child process of the given parent, or 0.
pid_t ChildOf(pid_t parent)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("PPid:", 0) == 0 && std::stoi(line.substr(5)) == parent) {
                return static_cast<pid_t>(std::stoi(name));
            }
        }
    }
    return 0;
}

TEST_F(ClientProgramTest, StartsLogsItsVersionsAndShutsDownCleanlySavingTheSettings)
{
    ASSERT_EQ(RunUntilTerminated({}), 0);
    const std::string log = ReadWholeFile(UserFile("client_log.txt"));
    const size_t start = log.find("Gameplay: Starting Vellmara v0.1.0\n");
    ASSERT_NE(start, std::string::npos) << log;
    // The version lines follow the start in this order.
    size_t position = start;
    for (const char* line : {"Gameplay:     Ferndex v", "Gameplay:     Kelvane v0.3.3-release\n", "Gameplay:     Grellwick v"}) {
        position = log.find(line, position);
        ASSERT_NE(position, std::string::npos) << line << "\n" << log;
    }
    EXPECT_NE(log.find("Gameplay: Clean shutdown.", position), std::string::npos);
    const std::string settings = ReadWholeFile(UserFile("settings.cfg"));
    EXPECT_NE(settings.find("\"window_width\":1280"), std::string::npos) << settings;
}

TEST_F(ClientProgramTest, ShowsTheSplashAndClosesWithItsWindow)
{
    const pid_t child = Start({"--x", "30", "--y", "40", "--width", "640", "--height", "360"});
    const Window window = WaitForWindow(child);
    ASSERT_NE(window, 0u);
    // The splash's logo lights the window's centre on black.
    EXPECT_TRUE(WaitFor([&] { return mDisplay.ShowsSomethingAtTheCentre(window); }, 60));
    mDisplay.RequestClose(window);
    ASSERT_EQ(WaitForExit(child), 0);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("Gameplay: Clean shutdown."), std::string::npos);
    // The placement of this run is what the window had when it closed.
    const std::string settings = ReadWholeFile(UserFile("settings.cfg"));
    EXPECT_NE(settings.find("\"window_position_x\":30"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"window_position_y\":40"), std::string::npos) << settings;
}

// After the splash the game starts in local practice; Escape leaves the race
// for the title, and Escape on the title closes the program.
TEST_F(ClientProgramTest, RacesAfterTheSplashAndEscapeLeadsToTheTitleAndOut)
{
    // Effects the software renderer draws slowly are off, as a player can set them.
    VellmaraTest::WriteWholeFile(UserFile("settings.cfg"),
                                 R"({"show_shadows": false, "show_ao": false, "show_bloom": false, "super_sampling": 1})");
    const pid_t child = Start({"--width", "480", "--height", "270"});
    const Window window = WaitForWindow(child);
    ASSERT_NE(window, 0u);
    const auto logHas = [this](const std::string& text) {
        return ReadWholeFile(UserFile("client_log.txt")).find(text) != std::string::npos;
    };
    EXPECT_TRUE(WaitFor([&] { return logHas("Gameplay: Vellmara Singleplayer"); }, 120));
    EXPECT_TRUE(WaitFor([&] { return logHas("has entered a Racecar(0, \"Player One\")"); }, 60));

    // The title's backdrop is violet: blue and red well above green.
    const auto showsTheTitle = [&] {
        const std::array<int, 3> colour = mDisplay.CentreColour(window);
        return colour[2] > colour[1] + 40 && colour[0] > colour[1];
    };
    EXPECT_FALSE(showsTheTitle());
    mDisplay.TypeKey(window, XK_Escape);
    EXPECT_TRUE(WaitFor(showsTheTitle, 60));
    EXPECT_TRUE(logHas("Driver(0, \"Player One\") has left the competition."));

    mDisplay.TypeKey(window, XK_Escape);
    ASSERT_EQ(WaitForExit(child), 0);
    EXPECT_TRUE(logHas("Gameplay: Clean shutdown."));
}

// A window started as a server would host a networked session, which this
// build does not have: the first opening of the race ends the program.
TEST_F(ClientProgramTest, AWindowedServerEndsWithTheDisabledMultiplayerError)
{
    const pid_t child = Start({"--server", "--width", "320", "--height", "180"});
    EXPECT_EQ(WaitForExit(child), 1);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("Vellmara Disabled Multiplayer."), std::string::npos);
}

TEST_F(ClientProgramTest, ADamagedSettingsFileSurvivesAsBad)
{
    VellmaraTest::WriteWholeFile(UserFile("settings.cfg"), "{ \"window_width\": 1600, oops");
    ASSERT_EQ(RunUntilTerminated({}), 0);
    EXPECT_EQ(ReadWholeFile(UserFile("settings.cfg.bad")), "{ \"window_width\": 1600, oops");
    EXPECT_NE(ReadWholeFile(UserFile("settings.cfg")).find("\"window_width\":1280"), std::string::npos);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("settings.cfg.bad"), std::string::npos);
}

// "--fullscreen" holds for one run; a window size out of range is refused;
// "--log" names a file in the user data folder only.
TEST_F(ClientProgramTest, OptionsHoldForOneRunAndStayInsideTheUserFolder)
{
    ASSERT_EQ(RunUntilTerminated({"--fullscreen", "1", "--width", "100000", "--log", "../outside_log.txt"}), 0);
    EXPECT_FALSE(std::filesystem::exists(UserFolder().parent_path() / "outside_log.txt"));
    const std::string log = ReadWholeFile(UserFile("client_log.txt"));
    EXPECT_NE(log.find("\"window_width\" of 100000 is outside"), std::string::npos) << log;
    EXPECT_NE(log.find("\"../outside_log.txt\" is not a file name"), std::string::npos);
    EXPECT_NE(ReadWholeFile(UserFile("settings.cfg")).find("\"fullscreen\":false"), std::string::npos);

    ASSERT_EQ(RunUntilTerminated({"--log", "second_log.txt"}), 0);
    EXPECT_NE(ReadWholeFile(UserFile("second_log.txt")).find("Clean shutdown."), std::string::npos);
}

// "--multi 2" starts one more copy of the program as player 2; neither
// window saves the settings.
TEST_F(ClientProgramTest, MultiStartsTheSecondPlayersCopy)
{
    // Orphans come to this test program, so the copy can be waited for
    // whichever process ends first.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = Start({"--multi", "2"});
    pid_t copy = 0;
    EXPECT_TRUE(WaitFor([&] { return (copy = ChildOf(child)) != 0; }, 120));
    std::vector<std::string> copyArguments;
    if (copy != 0) {
        // Started, and no longer the launcher's own image.
        EXPECT_NE(WaitForWindow(copy), 0u);
        copyArguments = ArgumentsOf(copy);
        kill(copy, SIGTERM);
    }
    EXPECT_NE(WaitForWindow(child), 0u);
    kill(child, SIGTERM);
    EXPECT_EQ(WaitForExit(child), 0);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(WaitForExit(copy), 0);

    const std::vector<std::string> expected = {"/proc/self/exe", "--developer", "--split", "2", "--x", "2880", "--y",
                                               "0", "--width", "960", "--height", "500", "--fullscreen", "0", "--log",
                                               "client_2_log.txt"};
    EXPECT_EQ(copyArguments, expected);
    EXPECT_NE(ReadWholeFile(UserFile("client_2_log.txt")).find("Gameplay: Clean shutdown."), std::string::npos);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("Gameplay: Clean shutdown."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(UserFile("settings.cfg")));
}

} // namespace
