// What only the browser build needs: a WebGL 2 canvas, frames paced by the
// browser's display refresh, keys read by their place on the keyboard, a pause
// while the page is out of sight, and the page told when the game has ended.
#include "internal.h"

#include <GLFW/glfw3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <charconv>
#include <string_view>

// JavaScript, which the C++ formatter would mangle.
// clang-format off
// The browser shows what was drawn, and delivers input, only while the program
// is suspended here: the rest of the frame runs without yielding. The page
// polls its gamepads at each tick, right before the game reads its keys.
EM_ASYNC_JS(void, WaitForDisplayFrame, (), {
    await new Promise(resolve => requestAnimationFrame(resolve));
    if (Module.onDisplayFrame) Module.onDisplayFrame();
});

EM_ASYNC_JS(void, WaitForResume, (), {
    await new Promise(resolve => { Module.wakeFromPause = resolve; });
});

EM_JS(void, WakeFromPause, (), {
    const wake = Module.wakeFromPause;
    Module.wakeFromPause = null;
    if (wake) wake();
});

EM_JS(void, TellPagePaused, (bool paused), {
    if (Module.onPause) Module.onPause(paused);
});

// emscripten's GLFW reads the legacy keyCode, which follows the characters of
// the layout; the keys are read here by their place instead.
EM_JS(void, StopGlfwKeyboard, (), {
    window.removeEventListener('keydown', GLFW.onKeydown, true);
    window.removeEventListener('keypress', GLFW.onKeyPress, true);
    window.removeEventListener('keyup', GLFW.onKeyup, true);
    window.removeEventListener('blur', GLFW.onBlur, true);
});

EM_JS(void, TellPageNoWebGL2, (), {
    if (Module.onNoWebGL2) Module.onNoWebGL2();
});

EM_JS(void, TellPageClosed, (), {
    if (Module.onWindowClosed) Module.onWindowClosed();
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

// While the page is hidden or has lost focus the game waits in its frame wait,
// and that time is taken off the clock, so the next frame is an ordinary one.
struct Pause {
    bool on = false;
    double since = 0;   // glfwGetTime() when it began
    double owed = 0;   // paused seconds not yet taken off the clock
};

Pause pause;

void StartPause()
{
    // Keys let go while the page was away would otherwise stay down.
    rlp::ReleaseHeldKeys();
    if (pause.on) return;
    pause.on = true;
    pause.since = glfwGetTime();
    TellPagePaused(true);
}

void EndPause()
{
    pause.on = false;
    pause.owed += glfwGetTime() - pause.since;
    TellPagePaused(false);
    WakeFromPause();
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
    if (pause.on) EndPause();
    return EM_FALSE;
}

EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent *, void *)
{
    if (pause.on) EndPause();
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent *, void *)
{
    StartPause();
    return EM_FALSE;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent *event, void *)
{
    if (event->hidden) StartPause();
    return EM_FALSE;
}

void ListenToPage()
{
    StopGlfwKeyboard();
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
}

// One display tick, and the pause if one began; its time then leaves the clock.
void WaitForTick()
{
    WaitForDisplayFrame();
    if (pause.on) WaitForResume();
    if (pause.owed > 0) {
        glfwSetTime(glfwGetTime() - pause.owed);
        pause.owed = 0;
    }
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
        TraceLog(LOG_ERROR, "WINDOW: Cannot create a canvas with a WebGL 2 context");
        TellPageNoWebGL2();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    ListenToPage();
    return window;
}

void BackendWaitFrame(double deadline)
{
    // A display tick this close to the deadline is waited out rather than
    // skipped: a tick early by a hair would otherwise cost a whole frame.
    constexpr double spinMargin = 0.004;
    WaitForTick();
    while (deadline - glfwGetTime() > spinMargin) WaitForTick();
    while (glfwGetTime() < deadline) {}
}

void BackendPollEvents() { glfwPollEvents(); }

// Closing the tab ends the program with it; nothing else asks it to stop.
bool BackendQuitRequested() { return false; }

void BackendWindowClosed()
{
    emscripten_html5_remove_all_event_listeners();
    pause = Pause{};
    TellPageClosed();
}

}   // namespace rlp
