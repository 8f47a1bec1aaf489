// Screenshots in the browser: the canvas, encoded by the browser's own PNG
// encoder, is offered as a download. There is no GIF recording here.
#include "internal.h"

#include <emscripten.h>

#include <cstdio>

// JavaScript, which the C++ formatter would mangle.
// clang-format off
// Called before the program yields, so the drawing buffer still holds the frame.
EM_JS(void, DownloadCanvas, (const char *name), {
    const fileName = UTF8ToString(name);
    Module.canvas.toBlob(blob => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = fileName;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 0);
    }, 'image/png');
});
// clang-format on

namespace {
// Downloads cannot see what is already saved, so numbering starts afresh with the page.
int screenshotCount;
}   // namespace

namespace rlp {

void SaveScreenshot(const char *fileName)
{
    BatchFlush();
    DownloadCanvas(fileName);
    TraceLog(LOG_INFO, "CAPTURE: Screenshot saved: %s", fileName);
}

void SaveNumberedScreenshot()
{
    char name[32];
    std::snprintf(name, sizeof name, "screenshot%03i.png", screenshotCount++);
    SaveScreenshot(name);
}

void ToggleRecording() { TraceLog(LOG_INFO, "CAPTURE: Recording an animated GIF is not available in the browser"); }

void RecordFrame() {}
void CaptureClose() {}

}   // namespace rlp
