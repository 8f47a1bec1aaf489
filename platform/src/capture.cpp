// What F12, Left Ctrl+F12 and TakeScreenshot mean, the same on every backend.
// The backend's capture.cpp does the saving: files on disk and the GIF
// recording on the desktop, a download in the browser.
#include "internal.h"

namespace {

// The name TakeScreenshot saves under: its base name, since captures always land
// in the working directory. nullptr, after a WARNING, without a window or a name.
const char *ScreenshotName(const char *fileName)
{
    if (!rlp::Window()) {
        TraceLog(LOG_WARNING, "CAPTURE: No window to take a screenshot of");
        return nullptr;
    }
    const char *base = fileName ? fileName : "";
    for (const char *c = base; *c; c++)
        if (*c == '/' || *c == '\\') base = c + 1;
    if (!*base) {
        TraceLog(LOG_WARNING, "CAPTURE: No file name for the screenshot");
        return nullptr;
    }
    return base;
}

}   // namespace

void TakeScreenshot(const char *fileName)
{
    if (const char *base = ScreenshotName(fileName)) rlp::SaveScreenshot(base);
}

namespace rlp {

void DrawRecordingLabel(int frame, const char *text)
{
    // A quarter of a second on, a quarter off, at sixty frames a second.
    if ((frame / 15) % 2 != 0) return;
    const int height = GetScreenHeight();
    DrawCircle(30, height - 20, 10, MAROON);
    DrawText(text, 50, height - 25, 10, RED);
    BatchFlush();
}

void CaptureEndFrame()
{
    const bool f12 = IsKeyPressed(KEY_F12), control = IsKeyDown(KEY_LEFT_CONTROL);
    if (f12 && control) ToggleRecording();
    RecordFrame();
    // Last, so the screenshot shows the frame as it is presented, a recording's label included.
    if (f12 && !control) SaveNumberedScreenshot();
}

}   // namespace rlp
