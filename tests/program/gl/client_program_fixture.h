#pragma once
// The real game client started as a player starts it, in a folder of its own
// with a user data folder of its own, and a connection to the virtual display
// that finds its window, looks at it, types into it, clicks it and closes it
// from outside, as a player and a window manager would. Input waits on the
// game's frames, as the display reports their drawing, never on a stretch of
// wall-clock time: how fast frames come depends on the machine.

#include "program/program_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace VellmaraTest {

// Bounds against a hang in whole seconds, not timing assertions.
template <typename Condition>
bool WaitFor(Condition condition, int seconds)
{
    return ProgramTest::WaitFor(condition, std::chrono::seconds(seconds));
}

// What a window showed: rows from the top, three bytes (red, green, blue)
// per pixel. Empty when the window could not be read.
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool Empty() const { return rgb.empty(); }
    bool operator==(const WindowPicture&) const = default;
};

// The test's own connection to the virtual display, to find the client's
// window, look at it, send it the player's input and close it as a window
// manager would.
class DisplayConnection {
public:
    DisplayConnection() : mDisplay(Open())
    {
        // A window that goes away between two requests is no reason to end
        // the test program, which is Xlib's default answer.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        int error = 0;
        int major = 0;
        int minor = 0;
        mReportsDrawing = mDisplay != nullptr && XDamageQueryExtension(mDisplay, &mDrawingEvent, &error) &&
                          XDamageQueryVersion(mDisplay, &major, &minor);
    }
    ~DisplayConnection()
    {
        if (mDisplay != nullptr) {
            XCloseDisplay(mDisplay);
        }
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Open, and able to count the game's frames.
    bool IsOpen() const { return mDisplay != nullptr && mReportsDrawing; }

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
        ReadPixels(window, attributes.width / 2 - 32, attributes.height / 2 - 32, 64, 64,
                   [&](unsigned long pixel) { pixels.push_back(pixel); });
        return pixels;
    }

    // The whole window as it shows now.
    WindowPicture Picture(Window window)
    {
        WindowPicture picture;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(mDisplay, window, &attributes) == 0) {
            return picture;
        }
        const bool read = ReadPixels(window, 0, 0, attributes.width, attributes.height, [&](unsigned long pixel) {
            picture.rgb.insert(picture.rgb.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                                   static_cast<uint8_t>(pixel)});
        });
        if (read) {
            picture.width = attributes.width;
            picture.height = attributes.height;
        }
        return picture;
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

    // The frames the game has drawn into the window since this connection
    // first counted them there: the display reports each frame's drawing of
    // the whole window. A frame that reached it in strips counts once, by
    // the strip that holds the top-left corner.
    uint64_t FramesDrawn(Window window)
    {
        Watch(window);
        // A round trip: every drawing done before now has been reported.
        XSync(mDisplay, False);
        while (XPending(mDisplay) > 0) {
            XEvent event{};
            XNextEvent(mDisplay, &event);
            if (event.type == mDrawingEvent + XDamageNotify) {
                const auto& drawing = reinterpret_cast<const XDamageNotifyEvent&>(event);
                mFrames += drawing.drawable == mWatched && drawing.area.x == 0 && drawing.area.y == 0 ? 1 : 0;
            }
        }
        return mFrames;
    }

    // A key goes down in the window, as the player presses it: the window
    // gets the keyboard focus first. Held until released.
    void PressKey(Window window, KeySym key)
    {
        Focus(window);
        SendKey(window, key, KeyPress);
    }

    void ReleaseKey(Window window, KeySym key) { SendKey(window, key, KeyRelease); }

    // A key pressed and released, each seen by the game.
    void TypeKey(Window window, KeySym key)
    {
        PressKey(window, key);
        AwaitInputTaken(window);
        ReleaseKey(window, key);
        AwaitInputTaken(window);
    }

    // The pointer moved to (x, y) in the window and the left button clicked
    // there, each step seen by the game.
    void Click(Window window, int x, int y)
    {
        Focus(window);
        XWarpPointer(mDisplay, None, window, 0, 0, 0, 0, x, y);
        AwaitInputTaken(window);
        for (const int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            AddressInputEvent(event.xbutton, type, window);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent(mDisplay, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            AwaitInputTaken(window);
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
    // The virtual display now and then turns a connection away right after
    // a program's connections closed; a few tries get through.
    static ::Display* Open()
    {
        ::Display* display = nullptr;
        ProgramTest::WaitFor([&] { return (display = XOpenDisplay(nullptr)) != nullptr; }, std::chrono::seconds(10));
        return display;
    }

    // The game takes its input once a frame, before drawing it: the frame
    // being drawn when an input reached the display may have missed it, the
    // next one has it; one more to spare.
    static constexpr uint64_t kFramesToTakeInput = 3;
    // A bound against a hang, as long as the slowest start of a scene
    // (loading a racetrack) on a busy machine may take.
    static constexpr int kFrameBoundSeconds = 120;

    // Counts the window's frames from now on, unless it is counted already.
    void Watch(Window window)
    {
        if (window == mWatched) {
            return;
        }
        if (mDrawing != 0) {
            XDamageDestroy(mDisplay, mDrawing);
        }
        mDrawing = XDamageCreate(mDisplay, window, XDamageReportRawRectangles);
        mWatched = window;
        mFrames = 0;
    }

    // Waits until the game has drawn the frames that take the input just
    // sent, or its window has gone (the input ended the program).
    void AwaitInputTaken(Window window)
    {
        const uint64_t sent = FramesDrawn(window);
        const bool taken = WaitFor(
            [&] { return FramesDrawn(window) >= sent + kFramesToTakeInput || !IsShown(window); },
            kFrameBoundSeconds);
        if (!taken) {
            ADD_FAILURE() << "The game drew no frames for " << kFrameBoundSeconds << " s after an input.";
        }
    }

    Window FocusedWindow()
    {
        Window focused = 0;
        int revertTo = 0;
        XGetInputFocus(mDisplay, &focused, &revertTo);
        return focused;
    }

    // Gives the window the keyboard focus unless it has it already. Once the
    // display reports it focused, the focus change is queued for the game
    // ahead of any input sent after it, and the game takes the two in order.
    void Focus(Window window)
    {
        if (FocusedWindow() == window) {
            return;
        }
        XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
        if (!WaitFor([&] { return FocusedWindow() == window; }, 10)) {
            ADD_FAILURE() << "The window did not get the keyboard focus.";
        }
    }

    // The fields a key or a button event shares, for the window.
    template <typename InputEvent>
    void AddressInputEvent(InputEvent& event, int type, Window window)
    {
        event.type = type;
        event.display = mDisplay;
        event.window = window;
        event.root = DefaultRootWindow(mDisplay);
        event.time = CurrentTime;
        event.same_screen = True;
    }

    void SendKey(Window window, KeySym key, int type)
    {
        XEvent event{};
        AddressInputEvent(event.xkey, type, window);
        event.xkey.keycode = XKeysymToKeycode(mDisplay, key);
        XSendEvent(mDisplay, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        XFlush(mDisplay);
    }

    // Hands every pixel of the area (0xRRGGBB), row by row, to use; false
    // when the window cannot be read.
    template <typename Use>
    bool ReadPixels(Window window, int x, int y, int width, int height, Use use)
    {
        XImage* image = XGetImage(mDisplay, window, x, y, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                use(XGetPixel(image, column, row) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return true;
    }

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
        return ours && IsShown(window);
    }

    bool IsShown(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(mDisplay, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    ::Display* mDisplay;
    // The display's reports of drawing into the counted window.
    bool mReportsDrawing = false;
    int mDrawingEvent = 0;
    Damage mDrawing = 0;
    Window mWatched = 0;
    uint64_t mFrames = 0;
};

// Each test runs the program in a folder of its own, named after the test,
// with its own user data folder.
class ClientProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDisplay.IsOpen());
        // A parameterised test's name holds a "/".
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        mRoot = std::filesystem::current_path() / name;
        std::filesystem::create_directories(mRoot / "work");
        std::filesystem::create_directories(UserFolder());
        std::filesystem::create_directory_symlink(VELLMARA_DATA_FOLDER, mRoot / "work" / "data");
    }
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    std::filesystem::path UserFolder() const { return mRoot / "xdg" / "Corvanix" / "Vellmara"; }
    std::string UserFile(const std::string& name) const { return (UserFolder() / name).string(); }

    // The standard program with the options.
    pid_t Start(std::vector<std::string> options) { return Start(VELLMARA_PROGRAM, std::move(options)); }

    pid_t Start(const std::string& program, std::vector<std::string> options)
    {
        options.insert(options.begin(), program);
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

    // Effects the software renderer draws slowly are off, as a player can
    // set them.
    void TurnOffSlowEffects()
    {
        WriteWholeFile(UserFile("settings.cfg"),
                       R"({"show_shadows": false, "show_ao": false, "show_bloom": false, "super_sampling": 1})");
    }

    // Later starts run the program as that user, as a player without the
    // test's rights would run it: the test's folders, a copy of the data
    // folder and a copy of the display's key become theirs. The build may
    // sit where that user cannot go (a private home, a runner's work
    // folder), so the data folder is copied and the program is started
    // through a descriptor opened before the switch of user.
    void RunAsUser(uid_t user, gid_t group)
    {
        mUser = {user, group};
        if (const char* authority = std::getenv("XAUTHORITY"); authority != nullptr && *authority != '\0') {
            mAuthority = (mRoot / "Xauthority").string();
            std::filesystem::copy_file(authority, mAuthority, std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::remove(WorkFolder() / "data");
        std::filesystem::copy(VELLMARA_DATA_FOLDER, WorkFolder() / "data", std::filesystem::copy_options::recursive);
        // The test program's temporary folder, open to its owner only, is
        // opened for the user to pass through.
        for (const std::filesystem::path& folder : {mRoot.parent_path(), mRoot.parent_path().parent_path()}) {
            std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
        }
        lchown(mRoot.c_str(), user, group);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mRoot)) {
            lchown(entry.path().c_str(), user, group);
        }
    }

    std::filesystem::path WorkFolder() const { return mRoot / "work"; }

    DisplayConnection mDisplay;

private:
    [[noreturn]] void StartProgram(const std::vector<std::string>& options)
    {
        // Opened while the program's folders are still open to this process;
        // it runs from the build where it was made, so a temporary folder
        // that allows no programs to run is no hindrance either.
        const int program = open(options.front().c_str(), O_RDONLY | O_CLOEXEC);
        if (program < 0) {
            _exit(127);
        }
        if (mUser && (setgroups(0, nullptr) != 0 || setgid(mUser->second) != 0 || setuid(mUser->first) != 0)) {
            _exit(126);
        }
        if (!mAuthority.empty()) {
            setenv("XAUTHORITY", mAuthority.c_str(), 1);
        }
        // Nothing may throw here: the child would go on as a copy of the test.
        if (chdir((mRoot / "work").c_str()) != 0) {
            _exit(126);
        }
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
        fexecve(program, arguments.data(), environ);
        _exit(127);
    }

    std::filesystem::path mRoot;
    std::optional<std::pair<uid_t, gid_t>> mUser;
    std::string mAuthority;
};

} // namespace VellmaraTest
