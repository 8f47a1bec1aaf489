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
    bool current[keyCount] = {};   // down for this update
    bool previous[keyCount] = {};   // down for the last one
    bool held[keyCount] = {};   // down as the last event said
    bool struck[keyCount] = {};   // pressed since the last poll, even if released again
};

struct FrameClock {
    double targetFrameTime = 0;   // 0: no wait
    double origin = 0;
    double previousFrameEnd = 0;
    double frameTime = 0;   // the previous whole frame, end to end
    int frameCounter = 0;
    float recentFrameTimes[fpsWindow] = {};
    int recentCount = 0, recentNext = 0;
    pt::FrameWait lastWait{};   // for the test facility
};

struct Core {
    WindowState window;
    InputState input;
    FrameClock timing;
    int logLevel = LOG_INFO;
};

Core core;

bool ValidKey(int key) { return key >= 0 && key < keyCount; }

void LatchExitKey()
{
    int key = core.window.exitKey;
    if (key != KEY_NULL && ValidKey(key) && core.input.current[key]) core.window.closeRequested = true;
}

void OnGlfwError(int code, const char *description) { TraceLog(LOG_WARNING, "GLFW: Error %i: %s", code, description); }

void OnKey(GLFWwindow *, int key, int, int action, int) { rlp::KeyEvent(key, action); }

void OnFramebufferSize(GLFWwindow *, int width, int height) { rlp::SetRenderSize(width, height); }

// Window events are polled either way; while a script runs it alone moves the keys.
void PollInput()
{
    rlp::BackendPollEvents();
    if (rlp::ScriptActive()) {
        if (!rlp::AdvanceScript(core.input.current, core.input.previous, keyCount)) core.window.closeRequested = true;
    } else {
        // A key struck since the last poll reads as pressed now, however briefly it was
        // down, and a strike on a key that was already down is a new press.
        for (int k = 0; k < keyCount; k++) {
            core.input.previous[k] = core.input.current[k] && !core.input.struck[k];
            core.input.current[k] = core.input.held[k] || core.input.struck[k];
            core.input.struck[k] = false;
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

}   // namespace

namespace rlp {

GLFWwindow *Window() { return core.window.handle; }
int RenderWidth() { return core.window.renderWidth; }
int RenderHeight() { return core.window.renderHeight; }

void SetRenderSize(int width, int height)
{
    core.window.renderWidth = width;
    core.window.renderHeight = height;
}

void SetHeldKeys(const std::vector<int> &keys)
{
    for (int k = 0; k < keyCount; k++) {
        core.input.previous[k] = core.input.current[k];
        core.input.current[k] = core.input.held[k] = core.input.struck[k] = false;
    }
    for (int key : keys)
        if (ValidKey(key)) core.input.current[key] = core.input.held[key] = true;
    LatchExitKey();
}

void KeyEvent(int key, int action)
{
    if (rlp::ScriptActive() || !ValidKey(key)) return;
    // GLFW_REPEAT leaves the key held: a held key never counts as pressed again.
    if (action == GLFW_PRESS) {
        core.input.held[key] = true;
        core.input.struck[key] = true;
    } else if (action == GLFW_RELEASE) {
        core.input.held[key] = false;
    }
}

void ReleaseHeldKeys()
{
    for (bool &held : core.input.held) held = false;
}

void RequestClose() { core.window.closeRequested = true; }

double TargetFrameTime() { return core.timing.targetFrameTime; }

void ResetInput()
{
    core.input = InputState{};
    core.window.closeRequested = false;
    if (core.window.handle) glfwSetWindowShouldClose(core.window.handle, GLFW_FALSE);
}

}   // namespace rlp

int pt::FrameCount() { return core.timing.frameCounter; }

pt::FrameWait pt::LastFrameWait() { return core.timing.lastWait; }

void pt::InjectKeyEvent(int key, int action) { rlp::KeyEvent(key, action); }

// ---- Window -------------------------------------------------------------------

void InitWindow(int width, int height, const char *title)
{
    if (core.window.handle) {
        TraceLog(LOG_WARNING, "WINDOW: A window is already open");
        return;
    }
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) {
        const char *display = std::getenv("DISPLAY");
        TraceLog(LOG_ERROR, "WINDOW: Cannot open the display (DISPLAY=%s)", display ? display : "unset");
        return;
    }
    // In a browser, the task that started the program (compiling and setting it
    // up) ends before the one that waits for the graphics context begins.
    rlp::BackendStartupPause();
    core.window.handle = rlp::BackendOpenWindow(width, height, title ? title : "");
    if (!core.window.handle) {
        glfwTerminate();
        return;
    }
    // The browser's GPU process goes on setting the context up meanwhile.
    rlp::BackendStartupPause();
    glfwSetKeyCallback(core.window.handle, OnKey);
    glfwSetFramebufferSizeCallback(core.window.handle, OnFramebufferSize);
    glfwGetWindowSize(core.window.handle, &core.window.screenWidth, &core.window.screenHeight);
    glfwGetFramebufferSize(core.window.handle, &core.window.renderWidth, &core.window.renderHeight);
    TraceLog(LOG_INFO, "WINDOW: Opened %i x %i (framebuffer %i x %i)", core.window.screenWidth,
             core.window.screenHeight, core.window.renderWidth, core.window.renderHeight);

    if (!rlp::BatchInit()) {
        TraceLog(LOG_ERROR, "WINDOW: Cannot set up the renderer");
        glfwDestroyWindow(core.window.handle);
        core.window.handle = nullptr;
        glfwTerminate();
        rlp::BackendWindowClosed();
        return;
    }
    if (!rlp::FontInit()) TraceLog(LOG_WARNING, "WINDOW: The built-in font is not available");
    rlp::SeedRandomFromClock();

    double now = glfwGetTime();
    core.timing = FrameClock{.targetFrameTime = core.timing.targetFrameTime, .origin = now, .previousFrameEnd = now};
}

void CloseWindow()
{
    if (!core.window.handle) return;
    rlp::CaptureClose();
    rlp::FontShutdown();
    rlp::BatchShutdown();
    glfwDestroyWindow(core.window.handle);
    glfwTerminate();
    rlp::BackendWindowClosed();
    // The close request belonged to the window just closed, not to the next one.
    core.window = WindowState{.exitKey = core.window.exitKey};
    TraceLog(LOG_INFO, "WINDOW: Closed");
}

bool IsWindowReady() { return core.window.handle != nullptr; }

bool WindowShouldClose()
{
    return !core.window.handle || core.window.closeRequested || rlp::BackendQuitRequested() ||
           glfwWindowShouldClose(core.window.handle);
}

void SetExitKey(int key) { core.window.exitKey = key; }
int GetScreenWidth() { return core.window.screenWidth; }
int GetScreenHeight() { return core.window.screenHeight; }

// ---- Timing -------------------------------------------------------------------

void SetTargetFPS(int fps) { core.timing.targetFrameTime = fps > 0 ? 1.0 / fps : 0; }

float GetFrameTime()
{
    float fixed = rlp::FixedFrameTime();
    return fixed > 0 ? fixed : static_cast<float>(core.timing.frameTime);
}

double GetTime() { return core.window.handle ? glfwGetTime() - core.timing.origin : 0; }

int GetFPS()
{
    float sum = 0;
    for (int i = 0; i < core.timing.recentCount; i++) sum += core.timing.recentFrameTimes[i];
    return sum > 0 ? static_cast<int>(std::lround(core.timing.recentCount / sum)) : 0;
}

// ---- Frame ----------------------------------------------------------------------

void BeginDrawing()
{
    if (core.window.handle) rlp::BatchBeginFrame();
}

void EndDrawing()
{
    if (core.window.handle) {
        rlp::BatchEndFrame();
        rlp::CaptureEndFrame();
        rlp::RunFrameHook(core.timing.frameCounter);
    }
    if (rlp::Tracing()) rlp::Record(Event(pt::Call::EndDrawing));
    if (!core.window.handle) return;

    glfwSwapBuffers(core.window.handle);
    const bool paced = core.timing.targetFrameTime > 0 && rlp::FixedFrameTime() <= 0;
    const double deadline = paced ? core.timing.previousFrameEnd + core.timing.targetFrameTime : 0;
    core.timing.lastWait = {core.timing.previousFrameEnd - core.timing.origin,
                            paced ? deadline - core.timing.origin : 0};
    rlp::BackendWaitFrame(deadline);
    // The frame ends when the wait does; the poll belongs to the next one's work. Polling
    // after the wait, not before it, lets the next update see keys that came during the wait.
    double now = glfwGetTime();
    PollInput();
    core.timing.frameTime = now - core.timing.previousFrameEnd;
    core.timing.previousFrameEnd = now;
    core.timing.frameCounter++;

    core.timing.recentFrameTimes[core.timing.recentNext] = GetFrameTime();
    core.timing.recentNext = (core.timing.recentNext + 1) % fpsWindow;
    if (core.timing.recentCount < fpsWindow) core.timing.recentCount++;
}

void ClearBackground(Color color)
{
    if (rlp::Tracing()) {
        pt::Event event = Event(pt::Call::ClearBackground);
        event.color = color;
        rlp::Record(event);
    }
    if (!core.window.handle) return;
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
    if (core.window.handle) rlp::BatchBegin3D(camera);
}

void EndMode3D()
{
    if (rlp::Tracing()) rlp::Record(Event(pt::Call::EndMode3D));
    if (core.window.handle) rlp::BatchEnd3D();
}

// ---- Keyboard -------------------------------------------------------------------

bool IsKeyPressed(int key) { return ValidKey(key) && core.input.current[key] && !core.input.previous[key]; }
bool IsKeyDown(int key) { return ValidKey(key) && core.input.current[key]; }
bool IsKeyReleased(int key) { return ValidKey(key) && !core.input.current[key] && core.input.previous[key]; }
bool IsKeyUp(int key) { return ValidKey(key) && !core.input.current[key]; }

// ---- Log ------------------------------------------------------------------------

void SetTraceLogLevel(int level) { core.logLevel = level; }

void TraceLog(int level, const char *text, ...)
{
    if (level < core.logLevel || !text) return;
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
