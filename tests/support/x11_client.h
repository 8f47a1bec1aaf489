// Another client of the X server a game window is on: it finds a process's
// window, looks at it and sends it input as another program would.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>

struct _XDisplay;

namespace test {

// Xlib's types for windows and keys. Xlib.h itself stays out of this header:
// its macros (None, Bool, Status) break GoogleTest's headers included after it.
using Window = unsigned long;
using KeySym = unsigned long;

// Xlib is taken from the client library at run time so that the test programs
// link nothing more than the others.
class X11Client {
public:
    // Loads the library and connects to the display DISPLAY names.
    X11Client();
    ~X11Client();
    X11Client(const X11Client &) = delete;
    X11Client &operator=(const X11Client &) = delete;

    bool Loaded() const;
    bool Connected() const { return display != nullptr; }

    // For the whole process. Windows of other tests come and go while the tree
    // is read; a BadWindow for one of them must fail that one query, not end
    // this process (Xlib's default) and leave its child running.
    void IgnoreErrors() const;

    // The top-level window of process `pid`, titled `title` unless that is null; or 0.
    Window WindowOf(pid_t pid, const char *title = nullptr) const;
    // That window once `ready` holds for it; 0 when the process ends or a minute passes first.
    Window AwaitWindow(pid_t pid, const char *title, const std::function<bool(Window)> &ready = {}) const;
    // True when the window's pixel at (32, 32) is not black, as it is before the first frame.
    bool Painted(Window window) const;

    void Press(Window window, KeySym key) const;
    // A press and its release.
    void Tap(Window window, KeySym key) const;
    // Asks the window to close, as its close button does.
    void Close(Window window) const;
    // A plain window of this client's own, shown above all others at the screen's
    // top left, as a pop-up from another program would be; and that window gone again.
    Window Cover(int width, int height) const;
    void Uncover(Window window) const;

private:
    void SendKey(Window window, KeySym key, int type) const;

    struct Xlib;
    const std::unique_ptr<const Xlib> xlib;
    _XDisplay *display = nullptr;
};

}   // namespace test
