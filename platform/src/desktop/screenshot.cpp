// Screenshots as PNG files in the working directory.
#include "gl.h"
#include "internal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Fills the file the caller claimed, closing its descriptor; removes the name
// again when writing fails.
void WriteScreenshot(int fd, const char *fileName)
{
    rlp::BatchFlush();
    const int width = rlp::RenderWidth(), height = rlp::RenderHeight();
    const std::size_t stride = std::size_t(width) * 4;
    auto rgba = std::make_unique_for_overwrite<unsigned char[]>(stride * height);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.get());
    // GL hands rows over bottom row first.
    for (int y = 0; y < height / 2; y++)
        std::swap_ranges(rgba.get() + y * stride, rgba.get() + (y + 1) * stride,
                         rgba.get() + (height - 1 - y) * stride);
    // The window is opaque whatever alpha the frame left behind.
    for (std::size_t i = 3; i < stride * height; i += 4) rgba[i] = 255;
    if (rlp::WritePng(fd, rgba.get(), width, height)) {
        TraceLog(LOG_INFO, "CAPTURE: Screenshot saved: %s", fileName);
    } else {
        unlink(fileName);
        TraceLog(LOG_WARNING, "CAPTURE: Screenshot could not be written: %s", fileName);
    }
}

}   // namespace

namespace rlp {

void SaveScreenshot(const char *fileName)
{
    const int fd = ClaimFile(fileName);
    if (fd < 0) {
        if (errno == EEXIST)
            TraceLog(LOG_WARNING, "CAPTURE: %s already exists, screenshot not taken", fileName);
        else
            TraceLog(LOG_WARNING, "CAPTURE: Could not create %s: %s", fileName, std::strerror(errno));
        return;
    }
    WriteScreenshot(fd, fileName);
}

void SaveNumberedScreenshot()
{
    char name[32];
    const int fd = ClaimNumbered("screenshot%03i.png", name);
    if (fd < 0) {
        TraceLog(LOG_WARNING, "CAPTURE: Could not create %s: %s", name, std::strerror(errno));
        return;
    }
    WriteScreenshot(fd, name);
}

}   // namespace rlp
