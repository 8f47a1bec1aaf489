// What the layer's modules share with each other. Each module keeps its own
// state at file scope; the others reach it only through these functions.
#pragma once

#include "platform_test.h"
#include "raylib.h"

#include <cstdint>
#include <vector>

struct GLFWwindow;
struct GifColorType;

namespace rlp {

// ---- core.cpp ---------------------------------------------------------------
GLFWwindow *Window();   // nullptr when no window is open
// Framebuffer size in pixels: the screen's on the desktop; on the web the page's
// buffer, which may be larger than the screen the game sees (GetScreenWidth).
int RenderWidth();
int RenderHeight();
// The web backend's buffer, resized by the page; the next frame draws at it.
void SetRenderSize(int width, int height);
// For the test facility: `keys` become the held set and what was held becomes
// last frame's, as a poll of real input would (the exit key latches likewise).
void SetHeldKeys(const std::vector<int> &keys);
// A key event (GLFW_PRESS, GLFW_REPEAT, GLFW_RELEASE) as the window system's key callback
// takes it, to show at the next poll: the web backend feeds its own keyboard through it.
void KeyEvent(int key, int action);
void ReleaseHeldKeys();   // as if every key down were let go now: up from the next poll on
void RequestClose();   // WindowShouldClose() is true from now on
void ResetInput();   // nothing held now or last frame; no close request
double TargetFrameTime();   // seconds per frame as SetTargetFPS asked; 0: no target

// ---- desktop/core.cpp, web/core.cpp: what differs between the backends ------------
// Creates the window with the backend's GL context current (desktop: GL 3.3 core, not resizable,
// swap interval 0); nullptr on failure, logged.
GLFWwindow *BackendOpenWindow(int width, int height, const char *title);
// Returns once glfwGetTime() has reached `deadline` (0: no target, return at once). The web backend
// yields to the browser here every frame, deadline or not, and returns at the display tick that
// keeps SetTargetFPS's rate best.
void BackendWaitFrame(double deadline);
// Delivers every window event already sent to this program to the GLFW callbacks.
void BackendPollEvents();
// True once something outside the window asked the program to end (a signal, on the desktop).
bool BackendQuitRequested();
// Called by CloseWindow, and by InitWindow when it gives up after opening the window,
// once the window and its context are gone.
void BackendWindowClosed();
// Told of every texture the layer makes (RGBA8, top row first) and deletes: the web backend
// keeps the pixels to upload them again after a lost context; the desktop's is never lost.
void BackendTextureCreated(unsigned int id, int width, int height, const void *rgba);
void BackendTextureDeleted(unsigned int id);
// Between two steps of start-up (InitWindow and what the game loads before its first frame):
// the web backend lets the browser run, so that start-up is many short tasks, not one long
// one; true once it has. Nothing on the desktop, nor once the first frame is drawn.
bool BackendStartupPause();

// ---- testing.cpp: the test facility's state -----------------------------------
bool Tracing();   // a trace is recording and no shape call is in progress
void Record(const pt::Event &event);
// Held by a shape function while it runs, so that the rlgl vertices it makes are
// not recorded one by one beside the shape's own event.
struct TraceMute {
    TraceMute();
    ~TraceMute();
    TraceMute(const TraceMute &) = delete;
    TraceMute &operator=(const TraceMute &) = delete;
};
bool ScriptActive();
float FixedFrameTime();   // 0 when timing is real
// Applies the next scripted frame's keys; returns false when the script has run out.
bool AdvanceScript(bool current[], bool previous[], int keyCount);
void RunFrameHook(int frame);
void RunCaptureNameHook(const char *fileName);

// ---- batch.cpp: the one vertex batch --------------------------------------------
bool BatchInit();   // after the GL context exists; false on failure
void BatchShutdown();
// After a lost GL context came back: the shaders, buffers and GL state again (the
// textures, the white one included, come back under their own names).
void BatchRemake();
void BatchFlush();   // draws and empties what the batch holds
// The screen's 2D coordinates over the whole framebuffer, depth test off.
void BatchBeginFrame();
void BatchBegin3D(const Camera3D &camera);
void BatchEnd3D();
void BatchEndFrame();   // flush; closes the frame's draw-call count
unsigned int BatchWhiteTexture();
// Told by texture.cpp: batches of opaque textures draw without blending, and a
// texture about to be deleted is drawn first if the batch still uses it.
void BatchTextureLoaded(unsigned int id, bool opaque);
void BatchTextureUnloaded(unsigned int id);
int BatchLastFrameDrawCalls();

// ---- texture.cpp ----------------------------------------------------------------------
// A texture of RGBA8 pixels, top row first, with the layer's sampling (nearest, repeating);
// 0 without a context. The backend is told of it.
unsigned int CreateTexture(int width, int height, const void *rgba);
// The same upload into a texture name that exists already.
void UploadTexture(unsigned int id, int width, int height, const void *rgba);
void DeleteTexture(unsigned int id);   // and the backend is told

// ---- text.cpp -------------------------------------------------------------------------
bool FontInit();   // uploads the built-in font's texture
void FontShutdown();

// ---- capture.cpp: the capture keys, on every backend ------------------------------------
// Called by EndDrawing after the frame is drawn, before it is presented: F12 and
// Left Ctrl+F12, and a running recording's work for the frame.
void CaptureEndFrame();
// The red label that blinks over the frame while a recording runs, `frame` frames into it.
void DrawRecordingLabel(int frame, const char *text);

// ---- desktop/screenshot.cpp and desktop/gif_recording.cpp, web/capture.cpp: what a capture
// does on each backend --------------------------------------------------------------------------
void SaveScreenshot(const char *fileName);   // the frame drawn so far, under a base name
void SaveNumberedScreenshot();   // the same, under the next screenshotNNN.png
void ToggleRecording();   // Left Ctrl+F12: starts or stops a GIF recording
void RecordFrame();   // a running recording's work for the frame just drawn
void CaptureClose();   // finishes a recording still running at CloseWindow

// ---- random.cpp -----------------------------------------------------------------------
void SeedRandomFromClock();

// ---- desktop/claim_file.cpp ----------------------------------------------------------------
// Creates the file only if nothing, not even a link, stands at the name yet, then runs the
// capture name hook; -1 with errno set otherwise. Everything written later goes through this
// descriptor: the name may be swapped for a link by then.
int ClaimFile(const char *fileName);
// Claims the lowest free name of a numbered series (`pattern` has one %03i) into `name`.
int ClaimNumbered(const char *pattern, char (&name)[32]);

// ---- desktop/quantise.cpp ------------------------------------------------------------------
// Reduces a frame as GL reads it back (BGRA, bottom row first) to at most 256 colours: fills
// `palette` and `indices` (one a pixel, top row first); returns the palette's size.
int QuantiseFrame(const unsigned char *bgra, int width, int height, GifColorType *palette, unsigned char *indices);

// ---- web/graphics.cpp ----------------------------------------------------------------------
// After the browser gave a lost WebGL context back: every texture under its own name, with
// its pixels as made, then the batch's shaders and buffers.
void RemakeGraphics();

// ---- desktop/png.cpp ---------------------------------------------------------------------
// Writes RGBA8 pixels (top row first) as a PNG onto the descriptor and closes
// it; false when either fails.
bool WritePng(int fd, const unsigned char *rgba, int width, int height);

// ---- desktop/sound_file.cpp (libsndfile), web/sound_file.cpp (the browser's decoder) ------
// Decodes a whole file to interleaved 16-bit samples; on failure logs one WARNING naming the file.
bool DecodeSoundFile(const char *fileName, std::vector<int16_t> &samples, int &channels, int &rate);

// ---- audio.cpp: what both decoders share -------------------------------------------------
// The most 16-bit samples a decoded sound may hold, all channels counted.
constexpr int64_t maxSoundSamples = int64_t{32} << 20;
// Whether a sound of this shape can be kept; otherwise false, after one WARNING naming the file.
bool SoundFits(const char *fileName, int64_t frames, int channels, int rate);
// A decoded sample as 16-bit PCM: NaN is silence, anything beyond full scale is clipped.
int16_t Pcm16FromFloat(float x);

// ---- files.cpp ---------------------------------------------------------------------------
// Opens a file for reading without ever blocking; a descriptor only for a regular
// file. Otherwise -1, after one WARNING naming the file.
int OpenRegularFile(const char *fileName);
// A descriptor from OpenRegularFile, closed when it goes out of scope.
struct RegularFile {
    explicit RegularFile(const char *fileName) : fd(OpenRegularFile(fileName)) {}
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    const int fd;   // -1 when refused
};

}   // namespace rlp
