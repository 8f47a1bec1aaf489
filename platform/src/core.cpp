// The window, keyboard state, frame pacing, time and the trace log, shared by every backend.
#include "gl.h"
#include "internal.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int keyCount = GLFW_KEY_LAST + 1;   // raylib's key codes are GLFW's
// GetFPS averages the last few frames so the figure does not flicker.
constexpr int fpsWindow = 30;

struct WindowState {
    GLFWwindow *handle = nullptr;
    int screenWidth = 0, screenHeight = 0;
    int renderWidth = 0, renderHeight = 0;   // framebuffer pixels
    int exitKey = KEY_ESCAPE;
    bool closeRequested = false;
};

// Kept apart from the window so that the keyboard works for headless game-logic tests too.
// Events only mark `held` and `struck`; each poll turns them into what the next update sees.
struct InputState {
    bool current[keyCount] = {};    // down for this update
    bool previous[keyCount] = {};   // down for the last one
    bool held[keyCount] = {};       // down as the last event said
    bool struck[keyCount] = {};     // pressed since the last poll, even if released again
};

struct FrameClock {
    double targetFrameTime = 0;   // 0: no wait
    double origin = 0;
    double previousFrameEnd = 0;
    double frameTime = 0;         // the previous whole frame, end to end
    int frameCounter = 0;
    float recentFrameTimes[fpsWindow] = {};
    int recentCount = 0, recentNext = 0;
};

WindowState window;
InputState input;
FrameClock timing;
int logLevel = LOG_INFO;

bool ValidKey(int key) { return key >= 0 && key < keyCount; }

void LatchExitKey()
{
    int key = window.exitKey;
    if (key != KEY_NULL && ValidKey(key) && input.current[key]) window.closeRequested = true;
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
        input.held[key] = true;
        input.struck[key] = true;
    } else if (action == GLFW_RELEASE) {
        input.held[key] = false;
    }
}

void OnFramebufferSize(GLFWwindow *, int width, int height)
{
    window.renderWidth = width;
    window.renderHeight = height;
}

// Window events are polled either way; while a script runs it alone moves the keys.
void PollInput()
{
    glfwPollEvents();
    if (rlp::ScriptActive()) {
        if (!rlp::AdvanceScript(input.current, input.previous, keyCount)) window.closeRequested = true;
    } else {
        // A key struck since the last poll reads as pressed now, however briefly it was
        // down, and a strike on a key that was already down is a new press.
        for (int k = 0; k < keyCount; k++) {
            input.previous[k] = input.current[k] && !input.struck[k];
            input.current[k] = input.held[k] || input.struck[k];
            input.struck[k] = false;
        }
    }
    LatchExitKey();
}

pt::Event Event(pt::Call call)
{
    pt::Event event{};
    event.call = call;
    return event;
}

}  // namespace

namespace rlp {

GLFWwindow *Window() { return window.handle; }
int RenderWidth() { return window.renderWidth; }
int RenderHeight() { return window.renderHeight; }

void SetHeldKeys(const std::vector<int> &keys)
{
    for (int k = 0; k < keyCount; k++) {
        input.previous[k] = input.current[k];
        input.current[k] = input.held[k] = input.struck[k] = false;
    }
    for (int key : keys)
        if (ValidKey(key)) input.current[key] = input.held[key] = true;
    LatchExitKey();
}

void RequestClose() { window.closeRequested = true; }

void ResetInput()
{
    input = InputState{};
    window.closeRequested = false;
    if (window.handle) glfwSetWindowShouldClose(window.handle, GLFW_FALSE);
}

}  // namespace rlp

int pt::FrameCount() { return timing.frameCounter; }

void pt::InjectKeyEvent(int key, int action) { OnKey(window.handle, key, 0, action, 0); }

// ---- Window -------------------------------------------------------------------

void InitWindow(int width, int height, const char *title)
{
    if (window.handle) {
        TraceLog(LOG_WARNING, "WINDOW: A window is already open");
        return;
    }
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) {
        const char *display = std::getenv("DISPLAY");
        TraceLog(LOG_ERROR, "WINDOW: Cannot open the display (DISPLAY=%s)", display ? display : "unset");
        return;
    }
    window.handle = rlp::BackendOpenWindow(width, height, title ? title : "");
    if (!window.handle) {
        glfwTerminate();
        return;
    }
    glfwSetKeyCallback(window.handle, OnKey);
    glfwSetFramebufferSizeCallback(window.handle, OnFramebufferSize);
    glfwGetWindowSize(window.handle, &window.screenWidth, &window.screenHeight);
    glfwGetFramebufferSize(window.handle, &window.renderWidth, &window.renderHeight);
    TraceLog(LOG_INFO, "WINDOW: Opened %i x %i (framebuffer %i x %i)", window.screenWidth, window.screenHeight,
             window.renderWidth, window.renderHeight);
    TraceLog(LOG_INFO, "GL: Version: %s", reinterpret_cast<const char *>(glGetString(GL_VERSION)));
    TraceLog(LOG_INFO, "GL: Renderer: %s", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));

    if (!rlp::BatchInit()) {
        TraceLog(LOG_ERROR, "WINDOW: Cannot set up the renderer");
        glfwDestroyWindow(window.handle);
        window.handle = nullptr;
        glfwTerminate();
        rlp::BackendWindowClosed();
        return;
    }
    if (!rlp::FontInit()) TraceLog(LOG_WARNING, "WINDOW: The built-in font is not available");
    rlp::SeedRandomFromClock();

    double now = glfwGetTime();
    timing = FrameClock{.targetFrameTime = timing.targetFrameTime, .origin = now, .previousFrameEnd = now};
}

void CloseWindow()
{
    if (!window.handle) return;
    rlp::CaptureClose();
    rlp::FontShutdown();
    rlp::BatchShutdown();
    glfwDestroyWindow(window.handle);
    glfwTerminate();
    rlp::BackendWindowClosed();
    // The close request belonged to the window just closed, not to the next one.
    window = WindowState{.exitKey = window.exitKey};
    TraceLog(LOG_INFO, "WINDOW: Closed");
}

bool IsWindowReady() { return window.handle != nullptr; }

bool WindowShouldClose()
{
    return !window.handle || window.closeRequested || rlp::BackendQuitRequested() ||
           glfwWindowShouldClose(window.handle);
}

void SetExitKey(int key) { window.exitKey = key; }
int GetScreenWidth() { return window.screenWidth; }
int GetScreenHeight() { return window.screenHeight; }

// ---- Timing -------------------------------------------------------------------

void SetTargetFPS(int fps) { timing.targetFrameTime = fps > 0 ? 1.0 / fps : 0; }

float GetFrameTime()
{
    float fixed = rlp::FixedFrameTime();
    return fixed > 0 ? fixed : static_cast<float>(timing.frameTime);
}

double GetTime() { return window.handle ? glfwGetTime() - timing.origin : 0; }

int GetFPS()
{
    float sum = 0;
    for (int i = 0; i < timing.recentCount; i++) sum += timing.recentFrameTimes[i];
    return sum > 0 ? static_cast<int>(std::lround(timing.recentCount / sum)) : 0;
}

// ---- Frame ----------------------------------------------------------------------

void BeginDrawing()
{
    if (window.handle) rlp::BatchBeginFrame(window.renderWidth, window.renderHeight);
}

void EndDrawing()
{
    if (window.handle) {
        rlp::BatchEndFrame();
        rlp::CaptureEndFrame();
        rlp::RunFrameHook(timing.frameCounter);
    }
    if (rlp::Tracing()) rlp::Record(Event(pt::Call::EndDrawing));
    if (!window.handle) return;

    glfwSwapBuffers(window.handle);
    bool paced = timing.targetFrameTime > 0 && rlp::FixedFrameTime() <= 0;
    rlp::BackendWaitFrame(paced ? timing.previousFrameEnd + timing.targetFrameTime : 0);
    // The frame ends when the wait does; the poll belongs to the next one's work. Polling
    // after the wait, not before it, lets the next update see keys that came during the wait.
    double now = glfwGetTime();
    PollInput();
    timing.frameTime = now - timing.previousFrameEnd;
    timing.previousFrameEnd = now;
    timing.frameCounter++;

    timing.recentFrameTimes[timing.recentNext] = GetFrameTime();
    timing.recentNext = (timing.recentNext + 1) % fpsWindow;
    if (timing.recentCount < fpsWindow) timing.recentCount++;
}

void ClearBackground(Color color)
{
    if (rlp::Tracing()) {
        pt::Event event = Event(pt::Call::ClearBackground);
        event.color = color;
        rlp::Record(event);
    }
    if (!window.handle) return;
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
    if (window.handle) rlp::BatchBegin3D(camera, window.renderWidth, window.renderHeight);
}

void EndMode3D()
{
    if (rlp::Tracing()) rlp::Record(Event(pt::Call::EndMode3D));
    if (window.handle) rlp::BatchEnd3D(window.renderWidth, window.renderHeight);
}

// ---- Keyboard -------------------------------------------------------------------

bool IsKeyPressed(int key) { return ValidKey(key) && input.current[key] && !input.previous[key]; }
bool IsKeyDown(int key) { return ValidKey(key) && input.current[key]; }
bool IsKeyReleased(int key) { return ValidKey(key) && !input.current[key] && input.previous[key]; }
bool IsKeyUp(int key) { return ValidKey(key) && !input.current[key]; }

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
