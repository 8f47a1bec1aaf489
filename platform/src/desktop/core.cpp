// What only the desktop build needs: its window and context, how it waits out a
// frame, and the process guards that let it run the same whatever started it.
#include "internal.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <iterator>
#include <thread>

namespace {

constexpr int quitSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction actionsBefore[std::size(quitSignals)];
volatile sig_atomic_t quitSignalled;

void OnQuitSignal(int) { quitSignalled = 1; }

// Runs before anything in the program opens a file or a connection. A standard
// descriptor left closed would be handed to the next thing opened (the X
// connection, say) and the log written into it; a log line whose reader has
// gone must be lost, not the process.
__attribute__((constructor(101))) void GuardStandardStreams()
{
    // Each open takes the lowest free number: the one found missing.
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    signal(SIGPIPE, SIG_IGN);
}

// While a window is open, these end its loop as the close button does, so the
// program shuts down in order. One the program was started ignoring (nohup,
// say) stays ignored.
void CatchQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(quitSignals); i++) {
        sigaction(quitSignals[i], &action, &actionsBefore[i]);
        if (actionsBefore[i].sa_handler == SIG_IGN) sigaction(quitSignals[i], &actionsBefore[i], nullptr);
    }
}

void ReleaseQuitSignals()
{
    for (size_t i = 0; i < std::size(quitSignals); i++) sigaction(quitSignals[i], &actionsBefore[i], nullptr);
}

}   // namespace

namespace rlp {

GLFWwindow *BackendOpenWindow(int width, int height, const char *title)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWwindow *window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!window) {
        TraceLog(LOG_ERROR, "WINDOW: Cannot create a window with an OpenGL 3.3 core context");
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    quitSignalled = 0;
    CatchQuitSignals();
    return window;
}

// Sleeping is coarse, so sleep until shortly before the deadline and spin the rest.
void BackendWaitFrame(double deadline)
{
    constexpr double spinMargin = 0.001;
    double remaining = deadline - glfwGetTime();
    if (remaining > spinMargin) std::this_thread::sleep_for(std::chrono::duration<double>(remaining - spinMargin));
    while (glfwGetTime() < deadline) {}
}

// Declared here rather than through glfw3native.h, which needs XRandR's headers for this one function.
extern "C" Display *glfwGetX11Display();

// Events the X server has for us can stay unread by a poll until this client next sends
// it a request: a key pressed while we waited, with another program's window coming and
// going over ours, reached only the update after next. A round trip first brings in
// everything sent before it.
void BackendPollEvents()
{
    XSync(glfwGetX11Display(), False);
    glfwPollEvents();
}

bool BackendQuitRequested() { return quitSignalled != 0; }

void BackendWindowClosed() { ReleaseQuitSignals(); }

// A desktop GL context is never lost, so there is nothing to keep for uploading again.
void BackendTextureCreated(unsigned int, int, int, const void *) {}
void BackendTextureDeleted(unsigned int) {}

// A desktop program's start-up holds nothing else up.
bool BackendStartupPause() { return false; }

}   // namespace rlp
