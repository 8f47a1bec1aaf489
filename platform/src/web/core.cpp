// What only the browser build needs: a WebGL 2 canvas, frames paced by the
// browser's display refresh, keys read by their place on the keyboard, a pause
// while the page is out of sight or its graphics are lost, and the page told
// what happens through the bridge it hands over (web/bridge.js declares it).
#include "internal.h"

#include <GLFW/glfw3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <charconv>
#include <string_view>

// JavaScript, which the C++ formatter would mangle.
// clang-format off
// The browser shows what was drawn, and delivers input, only while the program
// is suspended here: the rest of the frame runs without yielding. The page
// polls its gamepads at each tick, right before the game reads its keys, and
// watches the ticks' times for frames that came late.
// Returns the tick's time, in the page's milliseconds.
EM_ASYNC_JS(double, WaitForDisplayTick, (), {
    const tick = await new Promise(resolve => requestAnimationFrame(resolve));
    Module.bridge.displayTick(tick);
    return tick;
});

// The drawing buffer's size the page wants for a frame drawn `lateness`
// milliseconds after it was due: the canvas's displayed size in device pixels,
// or fewer while frames come late (web/resolution.js).
EM_JS(void, AskBufferSize, (double lateness, int *width, int *height), {
    const [w, h] = Module.bridge.bufferSize(lateness);
    HEAP32[width >> 2] = w;
    HEAP32[height >> 2] = h;
});

// The function that ends the wait is the backend's own, not the page's.
EM_ASYNC_JS(void, WaitForResume, (), {
    await new Promise(resolve => { Module.wakeFromPause = resolve; });
});

EM_JS(void, WakeFromPause, (), {
    const wake = Module.wakeFromPause;
    Module.wakeFromPause = null;
    if (wake) wake();
});

EM_JS(void, TellPagePaused, (const char *why), {
    Module.bridge.paused(why ? UTF8ToString(why) : null);
});

// emscripten's GLFW reads the legacy keyCode, which follows the characters of
// the layout; the keys are read here by their place instead.
EM_JS(void, StopGlfwKeyboard, (), {
    window.removeEventListener('keydown', GLFW.onKeydown, true);
    window.removeEventListener('keypress', GLFW.onKeyPress, true);
    window.removeEventListener('keyup', GLFW.onKeyup, true);
    window.removeEventListener('blur', GLFW.onBlur, true);
});

// Fills in what the page may ask of the backend, the game's audio, and names
// the canvas GLFW draws into for the html5 event functions, whatever its id.
EM_JS(void, ConnectToPage, (), {
    specialHTMLTargets['!canvas'] = Module.canvas;
    Module.bridge.audioContext = () => AL.currentCtx ? AL.currentCtx.audioCtx : null;
    Module.bridge.soundOutput = () => AL.currentCtx ? AL.currentCtx.gain : null;
});

EM_JS(void, TellPageNoWebGL2, (), {
    Module.bridge.noWebGL2();
});

EM_JS(void, TellPageClosed, (), {
    Module.bridge.windowClosed();
});
// clang-format on

namespace {

// KeyboardEvent.code names a key by its place on a US keyboard, as the desktop's
// key codes do. Letters, digits and function keys are counted in CodeToKey.
struct NamedKey {
    std::string_view code;
    int key;
};
constexpr NamedKey namedKeys[] = {
    {"Space", GLFW_KEY_SPACE},
    {"Quote", GLFW_KEY_APOSTROPHE},
    {"Comma", GLFW_KEY_COMMA},
    {"Minus", GLFW_KEY_MINUS},
    {"Period", GLFW_KEY_PERIOD},
    {"Slash", GLFW_KEY_SLASH},
    {"Semicolon", GLFW_KEY_SEMICOLON},
    {"Equal", GLFW_KEY_EQUAL},
    {"BracketLeft", GLFW_KEY_LEFT_BRACKET},
    {"Backslash", GLFW_KEY_BACKSLASH},
    {"BracketRight", GLFW_KEY_RIGHT_BRACKET},
    {"Backquote", GLFW_KEY_GRAVE_ACCENT},
    {"IntlBackslash", GLFW_KEY_WORLD_2},
    {"Escape", GLFW_KEY_ESCAPE},
    {"Enter", GLFW_KEY_ENTER},
    {"Tab", GLFW_KEY_TAB},
    {"Backspace", GLFW_KEY_BACKSPACE},
    {"Insert", GLFW_KEY_INSERT},
    {"Delete", GLFW_KEY_DELETE},
    {"ArrowRight", GLFW_KEY_RIGHT},
    {"ArrowLeft", GLFW_KEY_LEFT},
    {"ArrowDown", GLFW_KEY_DOWN},
    {"ArrowUp", GLFW_KEY_UP},
    {"PageUp", GLFW_KEY_PAGE_UP},
    {"PageDown", GLFW_KEY_PAGE_DOWN},
    {"Home", GLFW_KEY_HOME},
    {"End", GLFW_KEY_END},
    {"CapsLock", GLFW_KEY_CAPS_LOCK},
    {"ScrollLock", GLFW_KEY_SCROLL_LOCK},
    {"NumLock", GLFW_KEY_NUM_LOCK},
    {"PrintScreen", GLFW_KEY_PRINT_SCREEN},
    {"Pause", GLFW_KEY_PAUSE},
    {"NumpadDecimal", GLFW_KEY_KP_DECIMAL},
    {"NumpadDivide", GLFW_KEY_KP_DIVIDE},
    {"NumpadMultiply", GLFW_KEY_KP_MULTIPLY},
    {"NumpadSubtract", GLFW_KEY_KP_SUBTRACT},
    {"NumpadAdd", GLFW_KEY_KP_ADD},
    {"NumpadEnter", GLFW_KEY_KP_ENTER},
    {"NumpadEqual", GLFW_KEY_KP_EQUAL},
    {"ShiftLeft", GLFW_KEY_LEFT_SHIFT},
    {"ControlLeft", GLFW_KEY_LEFT_CONTROL},
    {"AltLeft", GLFW_KEY_LEFT_ALT},
    {"MetaLeft", GLFW_KEY_LEFT_SUPER},
    {"ShiftRight", GLFW_KEY_RIGHT_SHIFT},
    {"ControlRight", GLFW_KEY_RIGHT_CONTROL},
    {"AltRight", GLFW_KEY_RIGHT_ALT},
    {"MetaRight", GLFW_KEY_RIGHT_SUPER},
    {"ContextMenu", GLFW_KEY_MENU},
};

// The number after `prefix` in `code`, or -1.
int NumberAfter(std::string_view code, std::string_view prefix)
{
    if (!code.starts_with(prefix) || code.size() == prefix.size()) return -1;
    int number = -1;
    const auto [end, error] = std::from_chars(code.data() + prefix.size(), code.data() + code.size(), number);
    return error == std::errc{} && end == code.data() + code.size() ? number : -1;
}

int CodeToKey(std::string_view code)
{
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return GLFW_KEY_A + (code[3] - 'A');
    if (const int digit = NumberAfter(code, "Digit"); digit >= 0 && digit <= 9) return GLFW_KEY_0 + digit;
    if (const int digit = NumberAfter(code, "Numpad"); digit >= 0 && digit <= 9) return GLFW_KEY_KP_0 + digit;
    if (const int number = NumberAfter(code, "F"); number >= 1 && number <= 25) return GLFW_KEY_F1 + number - 1;
    for (const NamedKey &named : namedKeys)
        if (named.code == code) return named.key;
    return GLFW_KEY_UNKNOWN;
}

// While the page is hidden, has lost focus or has lost its graphics, the game
// waits in its frame wait, and that time is taken off the clock, so the next
// frame is an ordinary one.
struct Pause {
    bool on = false;
    bool graphicsLost = false;   // nothing ends the pause until the browser gives them back
    double since = 0;   // glfwGetTime() when it began
    double owed = 0;   // paused seconds not yet taken off the clock
};

Pause pause;

// Keys let go while the game does not look would otherwise stay down.
void StartPause()
{
    rlp::ReleaseHeldKeys();
    if (pause.on) return;
    pause.on = true;
    pause.since = glfwGetTime();
}

void EndPause()
{
    if (!pause.on || pause.graphicsLost) return;
    pause.on = false;
    pause.owed += glfwGetTime() - pause.since;
    TellPagePaused(nullptr);
    WakeFromPause();
}

void PauseAway()
{
    const bool pausedAlready = pause.on;
    StartPause();
    if (!pausedAlready) TellPagePaused("away");
}

// A key pressed to end a pause does nothing else.
EM_BOOL OnKeyboard(int type, const EmscriptenKeyboardEvent *event, void *)
{
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (pause.on) {
        if (down) EndPause();
        return EM_FALSE;
    }
    const int key = CodeToKey(event->code);
    if (key == GLFW_KEY_UNKNOWN) return EM_FALSE;
    rlp::KeyEvent(key, !down ? GLFW_RELEASE : event->repeat ? GLFW_REPEAT : GLFW_PRESS);
    return EM_FALSE;
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent *, void *)
{
    EndPause();
    return EM_FALSE;
}

EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent *, void *)
{
    EndPause();
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent *, void *)
{
    PauseAway();
    return EM_FALSE;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent *event, void *)
{
    if (event->hidden) PauseAway();
    return EM_FALSE;
}

// Returning true keeps the browser's default from happening: here, giving up
// the context for good, so that it may restore it.
EM_BOOL OnContextLost(int, const void *, void *)
{
    StartPause();
    pause.graphicsLost = true;
    TellPagePaused("lost");
    TraceLog(LOG_WARNING, "WINDOW: The browser took the WebGL 2 context away; waiting for it to come back");
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void *, void *)
{
    rlp::RemakeGraphics();
    pause.graphicsLost = false;
    TellPagePaused("restored");
    TraceLog(LOG_INFO, "WINDOW: The WebGL 2 context is back, and everything on it made again");
    return EM_FALSE;
}

void ListenToPage()
{
    StopGlfwKeyboard();
    ConnectToPage();
    const char *page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    // Seen before the page's own handlers, so a key, click or tap that ends a
    // pause reaches nothing else. The blur is the window's own: an element's
    // blur does not bubble up to it.
    emscripten_set_keydown_callback(page, nullptr, EM_TRUE, OnKeyboard);
    emscripten_set_keyup_callback(page, nullptr, EM_TRUE, OnKeyboard);
    emscripten_set_mousedown_callback(page, nullptr, EM_TRUE, OnMouseDown);
    emscripten_set_touchstart_callback(page, nullptr, EM_TRUE, OnTouchStart);
    emscripten_set_blur_callback(page, nullptr, EM_FALSE, OnBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
    emscripten_set_webglcontextlost_callback("!canvas", nullptr, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback("!canvas", nullptr, EM_FALSE, OnContextRestored);
}

// One display tick, and the pause if one began; its time then leaves the clock.
// Returns the tick's time in milliseconds.
double WaitForTick()
{
    const double tick = WaitForDisplayTick();
    if (pause.on) WaitForResume();
    if (pause.owed > 0) {
        glfwSetTime(glfwGetTime() - pause.owed);
        pause.owed = 0;
    }
    return tick;
}

// Whether the display tick at `tick` draws a frame, for frames due every
// `interval` (both in milliseconds; an interval of 0 draws at every tick).
// `due` is when the next frame is due; a drawn frame moves it on. A tick up to
// a quarter interval before the due time draws, so a 60 Hz display draws at
// every tick for 60 frames a second however its ticks wobble, a 120 Hz one at
// every other tick, a 144 Hz one at every second or third. A frame later than
// half an interval moves the schedule on instead of hurrying the frames after it.
bool DrawOnTick(double tick, double interval, double &due)
{
    if (tick < due - interval / 4) return false;
    due = std::max(due + interval, tick + interval / 2);
    return true;
}

double frameDue = 0;   // DrawOnTick's schedule
bool startingUp = true;   // no frame drawn yet since the window opened

// Resizes the canvas's drawing buffer to what the page asks, right before a
// frame draws: resizing clears the buffer, and the frame then fills it whole,
// so the page never shows a cleared one. GLFW keeps its own window at the
// screen's size, which is what the game sees.
void FitBuffer(double lateness)
{
    int width = 0, height = 0;
    AskBufferSize(lateness, &width, &height);
    if (width == rlp::RenderWidth() && height == rlp::RenderHeight()) return;
    emscripten_set_canvas_element_size("!canvas", width, height);
    rlp::SetRenderSize(width, height);
}

}   // namespace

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
        TraceLog(LOG_ERROR, "WINDOW: This browser gives the canvas no WebGL 2 context");
        TellPageNoWebGL2();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    ListenToPage();
    return window;
}

// The display's ticks pace the frames: SetTargetFPS's rate, at the ticks
// nearest to it, and never a wait between two ticks.
void BackendWaitFrame(double deadline)
{
    startingUp = false;
    const double interval = deadline > 0 ? TargetFrameTime() * 1000 : 0;
    const double due = frameDue;
    double tick = 0;
    do {
        tick = WaitForTick();
    } while (!DrawOnTick(tick, interval, frameDue));
    // Without a target every tick is the one a frame is due at.
    FitBuffer(interval > 0 ? tick - due : 0);
}

void BackendPollEvents() { glfwPollEvents(); }

// A task's end, where the browser may run its own work and the page's, and
// input comes in, as at a display tick. Start-up runs on the program's own
// stack, so ASYNCIFY can suspend it here; after it, only BackendWaitFrame does.
bool BackendStartupPause()
{
    if (!startingUp) return false;
    emscripten_sleep(0);
    return true;
}

// Closing the tab ends the program with it; nothing else asks it to stop.
bool BackendQuitRequested() { return false; }

void BackendWindowClosed()
{
    emscripten_html5_remove_all_event_listeners();
    pause = Pause{};
    frameDue = 0;
    startingUp = true;
    TellPageClosed();
}

}   // namespace rlp
