// What only the browser build needs: a WebGL 2 canvas, frames paced by the
// browser's display refresh, and the page told when the game has ended.
#include "internal.h"

#include <GLFW/glfw3.h>
#include <emscripten.h>

// The browser shows what was drawn, and delivers keys, only while the program
// is suspended here: the rest of the frame runs without yielding.
EM_ASYNC_JS(void, WaitForDisplayFrame, (), {
    await new Promise(resolve => requestAnimationFrame(resolve));
});

EM_JS(void, TellPageNoWebGL2, (), {
    if (Module.onNoWebGL2) Module.onNoWebGL2();
});

EM_JS(void, TellPageClosed, (), {
    if (Module.onWindowClosed) Module.onWindowClosed();
});

namespace rlp {

GLFWwindow *BackendOpenWindow(int width, int height, const char *title)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // An alpha channel would let the page show through translucent drawing.
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    GLFWwindow *window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!window) {
        TraceLog(LOG_ERROR, "WINDOW: Cannot create a canvas with a WebGL 2 context");
        TellPageNoWebGL2();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    return window;
}

void BackendWaitFrame(double deadline)
{
    // A display tick this close to the deadline is waited out rather than
    // skipped: a tick early by a hair would otherwise cost a whole frame.
    constexpr double spinMargin = 0.004;
    WaitForDisplayFrame();
    while (deadline - glfwGetTime() > spinMargin) WaitForDisplayFrame();
    while (glfwGetTime() < deadline) {}
}

// Closing the tab ends the program with it; nothing else asks it to stop.
bool BackendQuitRequested() { return false; }

void BackendWindowClosed() { TellPageClosed(); }

}  // namespace rlp
