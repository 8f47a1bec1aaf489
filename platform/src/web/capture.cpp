// Captures in the browser: the page offers them as downloads, through the bridge
// (web/bridge.js, web/capture.js). A screenshot is the canvas through the
// browser's PNG encoder, in a worker; a recording is the canvas, and the game's
// sound, through the browser's own video encoder, a frame taken for every frame
// the game draws.
#include "internal.h"

#include <emscripten.h>

#include <cstdio>

// JavaScript, which the C++ formatter would mangle.
// clang-format off
EM_JS(void, OfferScreenshot, (const char *name), {
    Module.bridge.saveScreenshot(UTF8ToString(name));
});

// Writes the name the clip will be offered under into `name`; false when the browser cannot record.
EM_JS(bool, StartClip, (const char *prefix, char *name, int size), {
    const fileName = Module.bridge.startRecording(UTF8ToString(prefix));
    stringToUTF8(fileName, name, size);
    return fileName.length > 0;
});

EM_JS(bool, StopClip, (), {
    return Module.bridge.stopRecording();
});

EM_JS(int, ClipFrame, (), {
    return Module.bridge.recordFrame();
});
// clang-format on

namespace {
// Downloads cannot see what is already saved, so numbering starts afresh with
// the page. The page numbers the clips: only it learns which come to nothing.
int screenshotCount;
}   // namespace

namespace rlp {

void SaveScreenshot(const char *fileName)
{
    BatchFlush();
    OfferScreenshot(fileName);
    TraceLog(LOG_INFO, "CAPTURE: Screenshot saved: %s", fileName);
}

void SaveNumberedScreenshot()
{
    char name[32];
    std::snprintf(name, sizeof name, "screenshot%03i.png", screenshotCount++);
    SaveScreenshot(name);
}

void ToggleRecording()
{
    if (StopClip()) return;
    char name[40];
    if (!StartClip("screenrec", name, sizeof name)) {
        TraceLog(LOG_WARNING, "CAPTURE: This browser cannot record the canvas");
        return;
    }
    TraceLog(LOG_INFO, "CAPTURE: Recording video: %s", name);
}

// The browser takes the frame as it shows it, so unlike the desktop's GIF the
// clip shows the label too: keeping it out would cost a copy of every frame.
void RecordFrame()
{
    if (const int frame = ClipFrame(); frame >= 0) DrawRecordingLabel(frame, "VIDEO RECORDING");
}

void CaptureClose() { StopClip(); }

}   // namespace rlp
