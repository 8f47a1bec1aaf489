// When input is polled: after the frame's wait, so a key that arrives while
// EndDrawing waits reaches the very next update, not the one after it.
#include "platform_test.h"
#include "raylib.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

// GLFW's own declaration is in glfw3native.h, which also wants the XRandR
// headers that nothing else here needs.
extern "C" Window glfwGetX11Window(GLFWwindow *window);

namespace {

// The few Xlib calls the test needs, taken from the client library at run time
// so that the test links nothing more than the others.
struct Xlib {
    void *library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F *Get(const char *name) const { return reinterpret_cast<F *>(library ? dlsym(library, name) : nullptr); }
    decltype(&XOpenDisplay) openDisplay = Get<decltype(XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) closeDisplay = Get<decltype(XCloseDisplay)>("XCloseDisplay");
    decltype(&XKeysymToKeycode) keysymToKeycode = Get<decltype(XKeysymToKeycode)>("XKeysymToKeycode");
    decltype(&XSendEvent) sendEvent = Get<decltype(XSendEvent)>("XSendEvent");
    decltype(&XSync) sync = Get<decltype(XSync)>("XSync");
    ~Xlib()
    {
        if (library) dlclose(library);
    }
    bool Loaded() const { return openDisplay && closeDisplay && keysymToKeycode && sendEvent && sync; }
};

// Presses A in `window` through a connection of its own, as another program would.
void PressA(const Xlib &x, Window window)
{
    Display *display = x.openDisplay(nullptr);
    if (!display) return;
    XEvent event{};
    event.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = x.keysymToKeycode(display, XK_a);
    x.sendEvent(display, window, True, KeyPressMask, &event);
    x.sync(display, False);
    x.closeDisplay(display);
}

TEST(CorePollOrder, AKeyArrivingDuringTheFrameWaitReachesTheNextUpdate)
{
    const Xlib x;
    ASSERT_TRUE(x.Loaded()) << "libX11 not available";
    InitWindow(64, 48, "poll order");
    ASSERT_TRUE(IsWindowReady());
    const Window window = glfwGetX11Window(glfwGetCurrentContext());
    SetTargetFPS(1);
    BeginDrawing();
    EndDrawing();

    // The press comes 100 ms into a wait of about a second: long after a poll
    // made before the wait, and long before the wait ends even when other test
    // programs keep the machine and the X server busy.
    std::thread sender;
    pt::SetFrameHook([&](int) {
        sender = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            PressA(x, window);
        });
    });
    BeginDrawing();
    EndDrawing();
    sender.join();
    EXPECT_TRUE(IsKeyPressed(KEY_A));

    pt::Reset();
    SetTargetFPS(0);
    CloseWindow();
}

}  // namespace
