// What only the desktop build needs: its window and context, and how it waits out a frame.
#include "internal.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <thread>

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
    return window;
}

// Sleeping is coarse, so sleep until shortly before the deadline and spin the rest.
void BackendWaitFrame(double deadline)
{
    constexpr double spinMargin = 0.001;
    double remaining = deadline - glfwGetTime();
    if (remaining > spinMargin)
        std::this_thread::sleep_for(std::chrono::duration<double>(remaining - spinMargin));
    while (glfwGetTime() < deadline) {}
}

bool BackendQuitRequested() { return false; }

void BackendWindowClosed() {}

}  // namespace rlp
