// The process guards, on the real program (build/vorlingo) started as a child:
// it runs the same whatever its standard streams are, and the signals that ask
// a program to end close its window as the close button does.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

const char *const program = VORLINGO_BINARY_DIR "/vorlingo";

// This test's environment. In a sanitized build the program's own leak check
// stays off: Mesa's software driver leaves memory behind when the window
// closes, which would turn the exit code into the sanitizer's.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> variables;
    std::string sanitizer = "ASAN_OPTIONS=";
    for (char **entry = environ; *entry; entry++) {
        const std::string variable = *entry;
        if (variable.rfind(sanitizer, 0) == 0) sanitizer = variable + ":";
        else variables.push_back(variable);
    }
    variables.push_back(sanitizer + "detect_leaks=0");
    return variables;
}

// The few Xlib calls the test needs, taken from the client library at run time
// so that the test links nothing more than the others.
struct Xlib {
    void *library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F *Get(const char *name) const { return reinterpret_cast<F *>(library ? dlsym(library, name) : nullptr); }
    decltype(&XOpenDisplay) openDisplay = Get<decltype(XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) closeDisplay = Get<decltype(XCloseDisplay)>("XCloseDisplay");
    decltype(&XQueryTree) queryTree = Get<decltype(XQueryTree)>("XQueryTree");
    decltype(&XGetWindowProperty) getWindowProperty = Get<decltype(XGetWindowProperty)>("XGetWindowProperty");
    decltype(&XFree) free = Get<decltype(XFree)>("XFree");
    decltype(&XInternAtom) internAtom = Get<decltype(XInternAtom)>("XInternAtom");
    decltype(&XGetImage) getImage = Get<decltype(XGetImage)>("XGetImage");
    decltype(&XKeysymToKeycode) keysymToKeycode = Get<decltype(XKeysymToKeycode)>("XKeysymToKeycode");
    decltype(&XSendEvent) sendEvent = Get<decltype(XSendEvent)>("XSendEvent");
    decltype(&XSync) sync = Get<decltype(XSync)>("XSync");
    decltype(&XSetErrorHandler) setErrorHandler = Get<decltype(XSetErrorHandler)>("XSetErrorHandler");
    ~Xlib()
    {
        if (library) dlclose(library);
    }
    bool Loaded() const
    {
        return openDisplay && closeDisplay && queryTree && getWindowProperty && free && internAtom && getImage &&
               keysymToKeycode && sendEvent && sync && setErrorHandler;
    }
};

// Windows of other tests come and go while the tree is read; a BadWindow for
// one of them must fail that one query, not end this process.
int IgnoreXErrors(Display *, XErrorEvent *) { return 0; }

// The top-level window of process `pid`, or 0.
Window WindowOf(const Xlib &x, Display *display, pid_t pid)
{
    const Atom pidAtom = x.internAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!x.queryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; i++) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char *value = nullptr;
        if (x.getWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                &left, &value) == Success &&
            value) {
            const unsigned long owner = *reinterpret_cast<unsigned long *>(value);
            if (format == 32 && items == 1 && owner == static_cast<unsigned long>(pid)) found = children[i];
            x.free(value);
        }
    }
    if (children) x.free(children);
    return found;
}

// True once the window shows the title screen's sky rather than a black, unpainted window.
bool ShowsTheTitle(const Xlib &x, Display *display, Window window)
{
    XImage *image = x.getImage(display, window, 0, 0, 64, 64, AllPlanes, ZPixmap);
    if (!image) return false;
    bool painted = XGetPixel(image, 32, 32) != 0;
    XDestroyImage(image);
    return painted;
}

void PressEscape(const Xlib &x, Display *display, Window window)
{
    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = x.keysymToKeycode(display, XK_Escape);
    for (const int type : {KeyPress, KeyRelease}) {
        event.type = type;
        x.sendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        x.sync(display, False);
    }
}

// The exit status, or -1 when the program did not exit normally within a minute (then it is killed).
int Wait(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class Stdout { Null, Closed, PipeWithoutReader };

struct StreamCase {
    const char *name;
    Stdout out;
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

// Runs the game with the given standard streams from the repository, where its
// sounds are. This process itself ignores SIGPIPE (it links the layer), so the
// child gets the default actions back, as a shell would give them.
class ProcessTest : public ::testing::Test {
protected:
    const Xlib x;
    Display *display = nullptr;
    pid_t pid = -1;
    Window window = 0;

    void SetUp() override
    {
        ASSERT_TRUE(x.Loaded()) << "libX11 not available";
        display = x.openDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "the test needs an X server (DISPLAY)";
        x.setErrorHandler(IgnoreXErrors);
    }
    void TearDown() override
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (display) x.closeDisplay(display);
    }

    void Start(Stdout out)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int fds[2] = {-1, -1};
        if (out == Stdout::Closed) {
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        } else if (out == Stdout::PipeWithoutReader) {
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            close(fds[0]);
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<std::string> environment = ChildEnvironment();
        std::vector<char *> envp;
        for (std::string &variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(program), nullptr};
        const int failed = posix_spawn(&pid, program, &actions, &attributes, argv, envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0) close(fds[1]);
        ASSERT_EQ(failed, 0);
    }

    // Waits for the child's window to show the title screen.
    void AwaitTheTitle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
            if (!window) window = WindowOf(x, display, pid);
            shown = window && ShowsTheTitle(x, display, window);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(shown) << "the title screen never appeared";
    }
};

class StandardStreamsTest : public ProcessTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StandardStreamsTest, TheTitleAppearsAndTheExitKeyEndsWithZero)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().out));
    ASSERT_NO_FATAL_FAILURE(AwaitTheTitle());
    PressEscape(x, display, window);
    EXPECT_EQ(Wait(pid), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, StandardStreamsTest,
                         ::testing::Values(StreamCase{"StdoutClosed", Stdout::Closed},
                                           StreamCase{"StdoutIntoAPipeWithoutReader", Stdout::PipeWithoutReader}),
                         [](const auto &info) { return std::string(info.param.name); });

class QuitSignalTest : public ProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignalTest, EndsTheRunningGameInOrderWithZero)
{
    ASSERT_NO_FATAL_FAILURE(Start(Stdout::Null));
    ASSERT_NO_FATAL_FAILURE(AwaitTheTitle());
    kill(pid, GetParam());
    EXPECT_EQ(Wait(pid), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
