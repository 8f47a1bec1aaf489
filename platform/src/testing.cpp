// The test facility: fixed frame time, scripted keys, the frame hook, the draw
// trace and framebuffer read-back.
#include "gl.h"
#include "internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Holds the state that lets a test drive the platform and look at what it drew. The pt functions
// set it up and the rlp functions consult it, all through one shared Facility. A key driver
// supplies the held keys pass by pass, a hook can run on a frame, and draw calls can be recorded
// as events between BeginTrace and EndTrace. ReadFramebuffer and ReadPixel instead flush the batch
// and read the back buffer, turning GL's bottom-up rows into top-down ones.
struct Facility {
    float fixedFrameTime = 0;

    // A key script is a driver over a fixed list of frames.
    bool scriptLoaded = false;
    std::function<bool(int, std::vector<int> &)> keyDriver;
    int driverPass = 0;
    std::vector<int> driverKeys;   // reused, so a running script allocates nothing

    std::function<void(int)> frameHook;
    unsigned hookGeneration = 0;   // tells a running hook apart from one set while it ran
    std::function<void(const char *)> captureNameHook;

    bool tracing = false;
    // A depth rather than a flag, so mutes can nest: recording resumes when the outermost
    // TraceMute is destroyed.
    int muteDepth = 0;
    std::vector<pt::Event> trace;
};

Facility facility;

}   // namespace

namespace rlp {

bool Tracing() { return facility.tracing && facility.muteDepth == 0; }
// Does not test Tracing() itself; a caller such as DrawText asks first, and so builds no event
// when nothing is recorded.
void Record(const pt::Event &event) { facility.trace.push_back(event); }
TraceMute::TraceMute() { facility.muteDepth++; }
TraceMute::~TraceMute() { facility.muteDepth--; }

bool ScriptActive() { return facility.scriptLoaded; }
float FixedFrameTime() { return facility.fixedFrameTime; }

bool AdvanceScript(bool current[], bool previous[], int keyCount)
{
    // The driver is asked first, while the keys still read as in the pass just drawn.
    facility.driverKeys.clear();
    bool more = facility.keyDriver(facility.driverPass, facility.driverKeys);
    // What was current becomes previous before current is cleared, so a key scripted in two passes
    // running reads as held, not newly pressed.
    std::memcpy(previous, current, keyCount * sizeof(bool));
    std::memset(current, 0, keyCount * sizeof(bool));
    // When the driver ends, current is already cleared, so keys that were down now read as
    // released.
    if (!more) return false;
    for (int key : facility.driverKeys)
        if (key >= 0 && key < keyCount) current[key] = true;
    facility.driverPass++;
    return true;
}

void RunFrameHook(int frame)
{
    if (!facility.frameHook) return;
    // The hook may replace or remove itself; never destroy it while it runs.
    std::function<void(int)> running = std::move(facility.frameHook);
    facility.frameHook = nullptr;
    // SetFrameHook and Reset both raise the generation, so a changed number after the call means
    // the running hook was replaced or removed and must not be put back.
    unsigned generation = ++facility.hookGeneration;
    running(frame);
    if (generation == facility.hookGeneration) facility.frameHook = std::move(running);
}

void RunCaptureNameHook(const char *fileName)
{
    if (facility.captureNameHook) facility.captureNameHook(fileName);
}

}   // namespace rlp

namespace pt {

// Negative values and NaN fail the comparison and become 0, the same value Reset leaves.
void SetFixedFrameTime(float seconds) { facility.fixedFrameTime = seconds > 0 ? seconds : 0; }

void SetKeyDriver(std::function<bool(int pass, std::vector<int> &keys)> driver)
{
    facility.keyDriver = std::move(driver);
    facility.scriptLoaded = true;
    facility.driverKeys.clear();
    // Pass 0 is asked for here, so its keys are down before the first AdvanceScript, which then
    // continues from pass 1.
    if (!facility.keyDriver(0, facility.driverKeys)) {
        rlp::RequestClose();
        return;
    }
    rlp::SetHeldKeys(facility.driverKeys);
    facility.driverPass = 1;
}

void SetKeyScript(std::vector<std::vector<int>> frames)
{
    SetKeyDriver([frames = std::move(frames)](int pass, std::vector<int> &keys) {
        // With three frames, passes 0 to 2 supply keys and pass 3 ends the script; an empty list
        // ends at pass 0 and requests a close at once.
        if (pass >= static_cast<int>(frames.size())) return false;
        keys = frames[pass];
        return true;
    });
}

void SetKeysDown(std::vector<int> keys) { rlp::SetHeldKeys(keys); }

void Reset()
{
    facility.keyDriver = nullptr;
    facility.scriptLoaded = false;
    facility.driverPass = 0;
    facility.fixedFrameTime = 0;
    facility.frameHook = nullptr;
    // Keeps RunFrameHook from restoring a hook that called Reset.
    facility.hookGeneration++;
    facility.captureNameHook = nullptr;
    rlp::ResetInput();
}

void SetFrameHook(std::function<void(int frame)> hook)
{
    facility.frameHook = std::move(hook);
    facility.hookGeneration++;
}

void SetCaptureNameHook(std::function<void(const char *fileName)> hook) { facility.captureNameHook = std::move(hook); }

Image ReadFramebuffer()
{
    Image image{};
    int width = rlp::RenderWidth(), height = rlp::RenderHeight();
    if (!rlp::Window() || width <= 0 || height <= 0) {
        TraceLog(LOG_WARNING, "TEST: No window to read pixels from");
        return image;
    }
    size_t row = static_cast<size_t>(width) * 4;
    auto *pixels = static_cast<unsigned char *>(std::malloc(row * height));
    if (!pixels) return image;
    rlp::BatchFlush();
    glReadBuffer(GL_BACK);
    // Rows are then packed at exactly width * 4 bytes. An alignment of 8 would pad a 3-pixel row
    // from 12 to 16 bytes and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // GL counts rows from the bottom.
    for (int y = 0; y < height / 2; y++)
        std::swap_ranges(pixels + y * row, pixels + (y + 1) * row, pixels + (height - 1 - y) * row);
    image.data = pixels;
    image.width = width;
    image.height = height;
    image.mipmaps = 1;
    image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    return image;
}

Color ReadPixel(int x, int y)
{
    int width = rlp::RenderWidth(), height = rlp::RenderHeight();
    if (!rlp::Window() || x < 0 || y < 0 || x >= width || y >= height) return Color{};
    unsigned char rgba[4] = {};
    rlp::BatchFlush();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Turns a top-down y into GL's bottom-up row: in a framebuffer 480 high, y 0 reads row 479.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Color{rgba[0], rgba[1], rgba[2], rgba[3]};
}

int LastFrameDrawCalls() { return rlp::BatchLastFrameDrawCalls(); }

void BeginTrace()
{
    facility.trace.clear();
    facility.tracing = true;
}

std::vector<Event> EndTrace()
{
    facility.tracing = false;
    // Hands the events to the caller and leaves the trace empty, so Trace() has to be read before
    // this.
    return std::exchange(facility.trace, {});
}

const std::vector<Event> &Trace() { return facility.trace; }

}   // namespace pt
