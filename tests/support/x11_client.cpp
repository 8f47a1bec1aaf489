/*
 * Finds a process's window through a second connection to the X server, then polls its pixels and
 * sends it synthetic events. Xlib's functions are looked up at run time into a table of pointers
 * that the other methods call through. Those methods need Loaded() to hold and, apart from
 * IgnoreErrors(), an open display; they check neither themselves. Requests that change or signal a
 * window end with a sync, so the server has handled them before the method returns.
 */
#include "x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace test {

namespace {
// Xlib ignores the value returned here; the call that failed still reports it through its own
// result.
int IgnoreXErrors(Display *, XErrorEvent *) { return 0; }
}   // namespace

// The library handle must stay the first member: members are initialised in order, and every
// pointer below is looked up through it.
struct X11Client::Xlib {
    void *library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F *Get(const char *name) const
    {
        // glibc's dlsym takes a null handle as a search of the whole program, so without the
        // library each pointer is set to null instead.
        return reinterpret_cast<F *>(library ? dlsym(library, name) : nullptr);
    }
    decltype(&XOpenDisplay) openDisplay = Get<decltype(XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) closeDisplay = Get<decltype(XCloseDisplay)>("XCloseDisplay");
    decltype(&XQueryTree) queryTree = Get<decltype(XQueryTree)>("XQueryTree");
    decltype(&XGetWindowProperty) getWindowProperty = Get<decltype(XGetWindowProperty)>("XGetWindowProperty");
    decltype(&XFetchName) fetchName = Get<decltype(XFetchName)>("XFetchName");
    decltype(&XFree) free = Get<decltype(XFree)>("XFree");
    decltype(&XInternAtom) internAtom = Get<decltype(XInternAtom)>("XInternAtom");
    decltype(&XGetImage) getImage = Get<decltype(XGetImage)>("XGetImage");
    decltype(&XKeysymToKeycode) keysymToKeycode = Get<decltype(XKeysymToKeycode)>("XKeysymToKeycode");
    decltype(&XSendEvent) sendEvent = Get<decltype(XSendEvent)>("XSendEvent");
    decltype(&XSync) sync = Get<decltype(XSync)>("XSync");
    decltype(&XCreateSimpleWindow) createSimpleWindow = Get<decltype(XCreateSimpleWindow)>("XCreateSimpleWindow");
    decltype(&XMapRaised) mapRaised = Get<decltype(XMapRaised)>("XMapRaised");
    decltype(&XDestroyWindow) destroyWindow = Get<decltype(XDestroyWindow)>("XDestroyWindow");
    decltype(&XSetErrorHandler) setErrorHandler = Get<decltype(XSetErrorHandler)>("XSetErrorHandler");
    ~Xlib()
    {
        if (library) dlclose(library);
    }
};

X11Client::X11Client() : xlib(std::make_unique<const Xlib>())
{
    // A null name makes Xlib read DISPLAY. When a function is missing, display stays null and
    // Connected() is false.
    if (Loaded()) display = xlib->openDisplay(nullptr);
}

X11Client::~X11Client()
{
    // This runs before the xlib member is destroyed, while the library holding closeDisplay is
    // still loaded.
    if (display) xlib->closeDisplay(display);
}

bool X11Client::Loaded() const
{
    const Xlib &x = *xlib;
    return x.openDisplay && x.closeDisplay && x.queryTree && x.getWindowProperty && x.fetchName && x.free &&
           x.internAtom && x.getImage && x.keysymToKeycode && x.sendEvent && x.sync && x.createSimpleWindow &&
           x.mapRaised && x.destroyWindow && x.setErrorHandler;
}

void X11Client::IgnoreErrors() const { xlib->setErrorHandler(IgnoreXErrors); }

Window X11Client::WindowOf(pid_t pid, const char *title) const
{
    const Atom pidAtom = xlib->internAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    // Lists direct children of the root only, so a window nested inside another is not found.
    if (!xlib->queryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; i++) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char *value = nullptr;
        bool ours = false;
        // Asks for one 32-bit item. Xlib returns format 32 data as an array of longs, even where
        // long is 64 bits, hence the type owner is read as.
        if (xlib->getWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                    &left, &value) == Success &&
            value) {
            const unsigned long owner = *reinterpret_cast<unsigned long *>(value);
            ours = format == 32 && items == 1 && owner == static_cast<unsigned long>(pid);
            xlib->free(value);
        }
        char *name = nullptr;
        if (ours && !title) {
            found = children[i];
        } else if (ours && xlib->fetchName(display, children[i], &name) && name) {
            // The title must match in full; the name is Xlib's memory and is freed whether or not
            // it does.
            if (std::strcmp(name, title) == 0) found = children[i];
            xlib->free(name);
        }
    }
    if (children) xlib->free(children);
    return found;
}

Window X11Client::AwaitWindow(pid_t pid, const char *title, const std::function<bool(Window)> &ready) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Window window = 0;
    // waitpid gives 0 only while the child runs, so pid must be a child of this process. One that
    // has ended is reaped here and its status dropped, so a later wait for it finds nothing.
    while (std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
        // A window once found is kept, and only ready is asked again, every 50 ms.
        if (!window) window = WindowOf(pid, title);
        if (window && (!ready || ready(window))) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool X11Client::Painted(Window window) const
{
    // The 64 by 64 area must lie inside a viewable window. Otherwise the server answers with an
    // error, which ends the process unless IgnoreErrors() was called; with it, the result is null
    // and counts as not painted.
    XImage *image = xlib->getImage(display, window, 0, 0, 64, 64, AllPlanes, ZPixmap);
    if (!image) return false;
    const bool painted = XGetPixel(image, 32, 32) != 0;
    // This and XGetPixel are macros that call through pointers in the image itself, so neither
    // needs an entry in Xlib.
    XDestroyImage(image);
    return painted;
}

void X11Client::SendKey(Window window, KeySym key, int type) const
{
    XEvent event{};
    event.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = xlib->keysymToKeycode(display, key);
    // The mask picks which clients receive the event: those that selected this kind of key event
    // on the window. With propagation on, it can pass to an ancestor if none did.
    xlib->sendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    xlib->sync(display, False);
}

void X11Client::Press(Window window, KeySym key) const { SendKey(window, key, KeyPress); }

void X11Client::Tap(Window window, KeySym key) const
{
    SendKey(window, key, KeyPress);
    SendKey(window, key, KeyRelease);
}

void X11Client::Close(Window window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = xlib->internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The window manager protocol puts the atom of the request in the first long and a timestamp
    // in the second.
    event.xclient.data.l[0] = static_cast<long>(xlib->internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty mask sends the event to the client that created the window, whatever events it
    // selected.
    xlib->sendEvent(display, window, False, NoEventMask, &event);
    xlib->sync(display, False);
}

Window X11Client::Cover(int width, int height) const
{
    // Both sizes must be above zero, or the server refuses the window. It lasts until Uncover() or
    // until this client's connection closes.
    const Window window = xlib->createSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    xlib->mapRaised(display, window);
    xlib->sync(display, False);
    return window;
}

void X11Client::Uncover(Window window) const
{
    xlib->destroyWindow(display, window);
    xlib->sync(display, False);
}

}   // namespace test
