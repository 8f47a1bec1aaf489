// Test facility of the platform layer. Not raylib API: only tests, tools and
// benchmarks include it, never the game.
//
// It replaces the loop's inputs (frame time, keys) and adds outputs (framebuffer
// read-back, a trace of what was drawn and played). The game's own code runs
// unchanged while it is in use.
#pragma once

#include "raylib.h"

#include <functional>
#include <string>
#include <vector>

namespace pt {

// ---- Loop control -----------------------------------------------------------

// From now on GetFrameTime() returns `seconds` and EndDrawing() never waits.
// 0 restores real timing and SetTargetFPS pacing.
void SetFixedFrameTime(float seconds);

// Scripted keyboard: frames[k] lists the keys held during the k-th pass from
// now (the frame state is applied at once for k = 0, then by each EndDrawing).
// Pressed and released are derived from the previous frame's keys, exactly as
// for real input. Real keyboard events are ignored while a script is loaded.
// After the last frame's EndDrawing, WindowShouldClose() returns true, so N
// frames run exactly N passes of `while (!WindowShouldClose()) {...}` (none for
// an empty script). The exit key acts as real input does: held in frame k, it
// ends the loop before pass k runs. Only Reset() or CloseWindow() clears that.
void SetKeyScript(std::vector<std::vector<int>> frames);

// Like a script, but decided as the loop runs: driver(pass, keys) fills the
// keys held during that pass (keys arrives empty) and returns false to end the
// loop instead. It is asked for pass 0 at once, then by each EndDrawing, so it
// can look at the state the previous pass left (an autopilot, say).
void SetKeyDriver(std::function<bool(int pass, std::vector<int> &keys)> driver);

// Sets the held keys at once, outside any loop (the previous state becomes
// "last frame", so a key not held before counts as pressed). Works without a window.
void SetKeysDown(std::vector<int> keys);

// Hands a key event to the layer as the window system would (action: GLFW_PRESS,
// GLFW_RELEASE or GLFW_REPEAT). Like a real one it takes effect at the next
// EndDrawing's poll, and is ignored while a script runs.
void InjectKeyEvent(int key, int action);

// Clears the script, the fixed frame time, the hooks and the key state.
void Reset();

// Number of EndDrawing calls since InitWindow.
int FrameCount();

// What the last EndDrawing asked of its frame wait, in GetTime()'s seconds: the
// start of the frame it ended (where the frame before ended) and the deadline
// it waited for, 0 when it did not wait (no target, or a fixed frame time).
struct FrameWait {
    double frameStart = 0;
    double deadline = 0;
};
FrameWait LastFrameWait();

// Called inside EndDrawing with the index of the frame just drawn (0-based),
// after everything of that frame is on the back buffer and before it is
// presented: the place to read pixels back. An empty function removes it.
void SetFrameHook(std::function<void(int frame)> hook);

// Called by a screenshot or a recording with its file's name as soon as the name
// is reserved and before anything is written there: the place to tamper with the
// name. An empty function removes it.
void SetCaptureNameHook(std::function<void(const char *fileName)> hook);

// ---- Read-back (a window must be open) --------------------------------------

// The back buffer as drawn so far, RGBA8, top row first, window size. Release
// with UnloadImage.
Image ReadFramebuffer();
Color ReadPixel(int x, int y);   // x, y in window pixels from the top-left

// Draw calls issued to GL during the last whole frame.
int LastFrameDrawCalls();

// ---- Trace ------------------------------------------------------------------

enum class Call {
    ClearBackground,
    DrawRectangle,
    DrawCircle,
    DrawText,
    BeginMode3D,
    EndMode3D,
    DrawLine3D,
    DrawCube,
    DrawCubeWires,
    DrawSphere,
    DrawBoundingBox,
    SetTexture,   // rlSetTexture
    Begin,   // rlBegin
    End,   // rlEnd
    Vertex,   // rlVertex3f / rlVertex2f, with the attributes current at that moment
    EndDrawing,
    PlaySound,
    StopSound,
};

// One recorded call. Fields a call does not use stay zero.
struct Event {
    Call call;
    // DrawCube, DrawCubeWires: position; DrawSphere: centre; DrawLine3D: start;
    // DrawBoundingBox: min; Vertex: position; DrawRectangle, DrawCircle, DrawText: x, y
    Vector3 a{};
    // DrawCube, DrawCubeWires: width, height, length; DrawLine3D: end;
    // DrawBoundingBox: max; DrawRectangle: width, height; Vertex: normal
    Vector3 b{};
    float radius = 0;   // DrawSphere, DrawCircle; DrawText: font size
    Color color{};   // every drawing call; Vertex: its colour
    Vector2 uv{};   // Vertex: texture coordinates
    unsigned int texture = 0;   // SetTexture: the id given; Vertex: the id selected (0 = default)
    int mode = 0;   // Begin: the mode; Vertex: the mode of its rlBegin
    Camera3D camera{};   // BeginMode3D
    std::string text;   // DrawText: the text; PlaySound, StopSound: the sound's file name
};

// Recording starts empty. Shape calls are recorded once each, not the rlgl
// vertices they make; rlgl calls made by the caller are recorded one by one.
void BeginTrace();
std::vector<Event> EndTrace();   // stops recording, returns what was recorded
const std::vector<Event> &Trace();   // what has been recorded so far

}   // namespace pt
