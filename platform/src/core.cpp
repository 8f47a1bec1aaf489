// The window, keyboard state, frame pacing, time and the trace log, shared by every backend.
#include "gl.h"
#include "internal.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int keyCount = GLFW_KEY_LAST + 1;   // raylib's key codes are GLFW's
// File-scope so that the keyboard works for headless game-logic tests too.
bool keyCurrent[keyCount];
bool keyPrevious[keyCount];
int exitKey = KEY_ESCAPE;
bool closeRequested;

GLFWwindow *window;
int screenWidth, screenHeight;
int renderWidth, renderHeight;
int logLevel = LOG_INFO;

double timeOrigin;
double targetFrameTime;   // 0: no wait
double previousFrameEnd;
double frameTime;         // the previous whole frame, end to end
int frameCounter;

// GetFPS averages the last few frames so the figure does not flicker.
constexpr int fpsWindow = 30;
float recentFrameTimes[fpsWindow];
int recentCount, recentNext;

bool ValidKey(int key) { return key >= 0 && key < keyCount; }

void LatchExitKey()
{
    if (exitKey != KEY_NULL && ValidKey(exitKey) && keyCurrent[exitKey]) closeRequested = true;
}

void OnGlfwError(int code, const char *description)
{
    TraceLog(LOG_WARNING, "GLFW: Error %i: %s", code, description);
}

void OnKey(GLFWwindow *, int key, int, int action, int)
{
    if (rlp::ScriptActive() || !ValidKey(key)) return;
    // GLFW_REPEAT leaves the key held: a held key never counts as pressed again.
    if (action == GLFW_PRESS) {
        keyCurrent[key] = true;
        LatchExitKey();
    } else if (action == GLFW_RELEASE) {
        keyCurrent[key] = false;
    }
}

void OnFramebufferSize(GLFWwindow *, int width, int height)
{
    renderWidth = width;
    renderHeight = height;
}

// Window events are polled either way; while a script runs it alone moves the keys.
void PollInput()
{
    if (rlp::ScriptActive()) {
        glfwPollEvents();
        if (!rlp::AdvanceScript(keyCurrent, keyPrevious, keyCount)) closeRequested = true;
        LatchExitKey();
        return;
    }
    std::memcpy(keyPrevious, keyCurrent, sizeof keyCurrent);
    glfwPollEvents();
}

pt::Event Event(pt::Call call)
{
    pt::Event event{};
    event.call = call;
    return event;
}

}  // namespace

namespace rlp {

GLFWwindow *Window() { return window; }
int RenderWidth() { return renderWidth; }
int RenderHeight() { return renderHeight; }

void SetHeldKeys(const std::vector<int> &keys)
{
    for (int k = 0; k < keyCount; k++) {
        keyPrevious[k] = keyCurrent[k];
        keyCurrent[k] = false;
    }
    for (int key : keys)
        if (ValidKey(key)) keyCurrent[key] = true;
    LatchExitKey();
}

void RequestClose() { closeRequested = true; }

void ResetInput()
{
    for (int k = 0; k < keyCount; k++) keyCurrent[k] = keyPrevious[k] = false;
    closeRequested = false;
    if (window) glfwSetWindowShouldClose(window, GLFW_FALSE);
}

bool FileExists(const char *fileName)
{
    return fileName && access(fileName, F_OK) == 0;
}

}  // namespace rlp

int pt::FrameCount() { return frameCounter; }

// ---- Window -------------------------------------------------------------------

void InitWindow(int width, int height, const char *title)
{
    if (window) {
        TraceLog(LOG_WARNING, "WINDOW: A window is already open");
        return;
    }
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) {
        const char *display = std::getenv("DISPLAY");
        TraceLog(LOG_ERROR, "WINDOW: Cannot open the display (DISPLAY=%s)", display ? display : "unset");
        return;
    }
    window = rlp::BackendOpenWindow(width, height, title ? title : "");
    if (!window) {
        glfwTerminate();
        return;
    }
    glfwSetKeyCallback(window, OnKey);
    glfwSetFramebufferSizeCallback(window, OnFramebufferSize);
    glfwGetWindowSize(window, &screenWidth, &screenHeight);
    glfwGetFramebufferSize(window, &renderWidth, &renderHeight);
    TraceLog(LOG_INFO, "WINDOW: Opened %i x %i (framebuffer %i x %i)", screenWidth, screenHeight,
             renderWidth, renderHeight);
    TraceLog(LOG_INFO, "GL: Version: %s", reinterpret_cast<const char *>(glGetString(GL_VERSION)));
    TraceLog(LOG_INFO, "GL: Renderer: %s", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));

    if (!rlp::BatchInit()) {
        TraceLog(LOG_ERROR, "WINDOW: Cannot set up the renderer");
        glfwDestroyWindow(window);
        window = nullptr;
        glfwTerminate();
        rlp::BackendWindowClosed();
        return;
    }
    if (!rlp::FontInit()) TraceLog(LOG_WARNING, "WINDOW: The built-in font is not available");
    rlp::SeedRandomFromClock();

    timeOrigin = previousFrameEnd = glfwGetTime();
    frameTime = 0;
    frameCounter = 0;
    recentCount = recentNext = 0;
}

void CloseWindow()
{
    if (!window) return;
    rlp::CaptureClose();
    rlp::FontShutdown();
    rlp::BatchShutdown();
    glfwDestroyWindow(window);
    window = nullptr;
    glfwTerminate();
    rlp::BackendWindowClosed();
    screenWidth = screenHeight = renderWidth = renderHeight = 0;
    // The request belonged to the window just closed, not to the next one.
    closeRequested = false;
    TraceLog(LOG_INFO, "WINDOW: Closed");
}

bool IsWindowReady() { return window != nullptr; }

bool WindowShouldClose()
{
    return !window || closeRequested || rlp::BackendQuitRequested() || glfwWindowShouldClose(window);
}

void SetExitKey(int key) { exitKey = key; }
int GetScreenWidth() { return screenWidth; }
int GetScreenHeight() { return screenHeight; }

// ---- Timing -------------------------------------------------------------------

void SetTargetFPS(int fps) { targetFrameTime = fps > 0 ? 1.0 / fps : 0; }

float GetFrameTime()
{
    float fixed = rlp::FixedFrameTime();
    return fixed > 0 ? fixed : static_cast<float>(frameTime);
}

double GetTime() { return window ? glfwGetTime() - timeOrigin : 0; }

int GetFPS()
{
    float sum = 0;
    for (int i = 0; i < recentCount; i++) sum += recentFrameTimes[i];
    return sum > 0 ? static_cast<int>(std::lround(recentCount / sum)) : 0;
}

// ---- Frame ----------------------------------------------------------------------

void BeginDrawing()
{
    if (window) rlp::BatchBeginFrame(renderWidth, renderHeight);
}

void EndDrawing()
{
    if (window) {
        rlp::BatchEndFrame();
        rlp::CaptureEndFrame();
        rlp::RunFrameHook(frameCounter);
    }
    if (rlp::Tracing()) rlp::Record(Event(pt::Call::EndDrawing));
    if (!window) return;

    glfwSwapBuffers(window);
    PollInput();
    bool paced = targetFrameTime > 0 && rlp::FixedFrameTime() <= 0;
    rlp::BackendWaitFrame(paced ? previousFrameEnd + targetFrameTime : 0);
    double now = glfwGetTime();
    frameTime = now - previousFrameEnd;
    previousFrameEnd = now;
    frameCounter++;

    recentFrameTimes[recentNext] = GetFrameTime();
    recentNext = (recentNext + 1) % fpsWindow;
    if (recentCount < fpsWindow) recentCount++;
}

void ClearBackground(Color color)
{
    if (rlp::Tracing()) {
        pt::Event event = Event(pt::Call::ClearBackground);
        event.color = color;
        rlp::Record(event);
    }
    if (!window) return;
    rlp::BatchFlush();
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    // Nothing uses the stencil, but clearing it with the depth lets llvmpipe fill
    // the packed depth-stencil words outright instead of masking every one.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void BeginMode3D(Camera3D camera)
{
    if (rlp::Tracing()) {
        pt::Event event = Event(pt::Call::BeginMode3D);
        event.camera = camera;
        rlp::Record(event);
    }
    if (window) rlp::BatchBegin3D(camera, renderWidth, renderHeight);
}

void EndMode3D()
{
    if (rlp::Tracing()) rlp::Record(Event(pt::Call::EndMode3D));
    if (window) rlp::BatchEnd3D(renderWidth, renderHeight);
}

// ---- Keyboard -------------------------------------------------------------------

bool IsKeyPressed(int key) { return ValidKey(key) && keyCurrent[key] && !keyPrevious[key]; }
bool IsKeyDown(int key) { return ValidKey(key) && keyCurrent[key]; }
bool IsKeyReleased(int key) { return ValidKey(key) && !keyCurrent[key] && keyPrevious[key]; }
bool IsKeyUp(int key) { return ValidKey(key) && !keyCurrent[key]; }

// ---- Log ------------------------------------------------------------------------

void SetTraceLogLevel(int level) { logLevel = level; }

void TraceLog(int level, const char *text, ...)
{
    if (level < logLevel || !text) return;
    const char *prefix = "";
    switch (level) {
    case LOG_TRACE: prefix = "TRACE: "; break;
    case LOG_DEBUG: prefix = "DEBUG: "; break;
    case LOG_INFO: prefix = "INFO: "; break;
    case LOG_WARNING: prefix = "WARNING: "; break;
    case LOG_ERROR: prefix = "ERROR: "; break;
    case LOG_FATAL: prefix = "FATAL: "; break;
    default: break;
    }
    va_list args;
    va_start(args, text);
    std::fputs(prefix, stdout);
    std::vfprintf(stdout, text, args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    va_end(args);
    if (level == LOG_FATAL) std::exit(EXIT_FAILURE);
}
