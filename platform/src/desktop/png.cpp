// PNG writing with libpng, for the desktop build: screenshots and ExportImage.
#include "internal.h"

#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace rlp {

bool WritePng(int fd, const unsigned char *rgba, int width, int height)
{
    std::FILE *file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) close(fd);
        return false;
    }
    bool written = false;
    if (rgba && width > 0 && height > 0) {
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        png.width = static_cast<png_uint_32>(width);
        png.height = static_cast<png_uint_32>(height);
        png.format = PNG_FORMAT_RGBA;
        written = png_image_write_to_stdio(&png, file, 0, rgba, width * 4, nullptr) != 0;
        png_image_free(&png);
    }
    // A full disk may only show when the last buffered bytes go out.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

}   // namespace rlp

bool ExportImage(Image image, const char *fileName)
{
    const bool usable = fileName && image.data && image.width > 0 && image.height > 0 &&
                        image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    const int fd = usable ? open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    const bool exported =
        fd >= 0 && rlp::WritePng(fd, static_cast<const unsigned char *>(image.data), image.width, image.height);
    if (exported) {
        TraceLog(LOG_INFO, "FILEIO: [%s] Image exported successfully", fileName);
    } else {
        // A half-written picture is worse than none.
        if (fd >= 0) unlink(fileName);
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to export image", fileName ? fileName : "(null)");
    }
    return exported;
}
