// The program as a whole: build/vorlingo started as its own process.
#include "test_support.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *const program = VORLINGO_BINARY_DIR "/vorlingo";

// Starts the program with this test's environment changed by `changes` (see
// test::Spawn). In a sanitized build the program's own leak check stays off:
// Mesa's software driver leaves memory behind when the window closes, which
// would turn the exit code into the sanitizer's; the other tests check the
// game's memory in-process.
pid_t Start(std::vector<std::string> changes, const std::string &out, const std::string &err)
{
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    changes.push_back("ASAN_OPTIONS=" + (sanitizer ? std::string(sanitizer) + ":" : std::string()) + "detect_leaks=0");
    return test::Spawn({program}, changes, out, err);
}

using test::ReadFile;
using test::Wait;

class ProgramTest : public ::testing::Test {
protected:
    std::string out, err;

    void SetUp() override
    {
        const std::string base = ::testing::TempDir() + "vorlingo-" + std::to_string(getpid());
        out = base + ".out";
        err = base + ".err";
    }
    void TearDown() override
    {
        std::remove(out.c_str());
        std::remove(err.c_str());
    }
};

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndExitsWithOne)
{
    const pid_t pid = Start({"DISPLAY", "WAYLAND_DISPLAY"}, out, err);
    ASSERT_GT(pid, 0);

    EXPECT_EQ(Wait(pid, std::chrono::seconds(60)), 1);
    EXPECT_EQ(ReadFile(err), "vorlingo: cannot open the game window: no display or no OpenGL 3.3 support\n");
    // Nothing past the window ran: no audio device, no sounds, no textures.
    const std::string log = ReadFile(out);
    EXPECT_EQ(log.find("AUDIO"), std::string::npos) << log;
    EXPECT_EQ(log.find("TEXTURE"), std::string::npos) << log;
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
    decltype(&XFetchName) fetchName = Get<decltype(XFetchName)>("XFetchName");
    decltype(&XFree) free = Get<decltype(XFree)>("XFree");
    decltype(&XInternAtom) internAtom = Get<decltype(XInternAtom)>("XInternAtom");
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
        return openDisplay && closeDisplay && queryTree && getWindowProperty && fetchName && free &&
               internAtom && keysymToKeycode && sendEvent && sync && setErrorHandler;
    }
};

// Windows of other tests come and go while the tree is read; a BadWindow for
// one of them must fail that one query, not end this process (Xlib's default)
// and leave its game running.
int IgnoreXErrors(Display *, XErrorEvent *) { return 0; }

// The top-level window that process `pid` titled "Vorlingo", or 0. Other tests
// may have game windows open on the same display at the same time.
Window FindGameWindow(const Xlib &x, Display *display, pid_t pid)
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
        bool ours = false;
        if (x.getWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                &items, &left, &value) == Success &&
            value) {
            const unsigned long owner = *reinterpret_cast<unsigned long *>(value);
            ours = format == 32 && items == 1 && owner == static_cast<unsigned long>(pid);
            x.free(value);
        }
        char *name = nullptr;
        if (ours && x.fetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, "Vorlingo") == 0) found = children[i];
            x.free(name);
        }
    }
    if (children) x.free(children);
    return found;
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

void PressCloseButton(const Xlib &x, Display *display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x.internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    x.sendEvent(display, window, False, NoEventMask, &event);
    x.sync(display, False);
}

struct CloseCase {
    const char *name;
    void (*close)(const Xlib &, Display *, Window);
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

class ClosingTest : public ProgramTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTest, TheProgramReturnsZeroWhenItsWindowCloses)
{
    const Xlib x;
    ASSERT_TRUE(x.Loaded()) << "libX11 not available";
    Display *display = x.openDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the test needs an X server (DISPLAY)";
    x.setErrorHandler(IgnoreXErrors);

    const pid_t pid = Start({}, out, err);
    ASSERT_GT(pid, 0);
    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window && std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
        window = FindGameWindow(x, display, pid);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!window) kill(pid, SIGKILL);
    ASSERT_NE(window, 0u) << "no window titled Vorlingo appeared\n" << ReadFile(out);

    GetParam().close(x, display, window);

    EXPECT_EQ(Wait(pid, std::chrono::seconds(60)), 0) << ReadFile(out);
    EXPECT_EQ(ReadFile(err), "");
    x.closeDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingTest,
                         ::testing::Values(CloseCase{"EscapeKey", PressEscape},
                                           CloseCase{"CloseButton", PressCloseButton}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
