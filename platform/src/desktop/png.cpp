// PNG writing with libpng, for the desktop build: screenshots and ExportImage.
#include "internal.h"

#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

namespace {

// libpng reports a failure by jumping back to the writer, quietly: the caller logs it.
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

// A screenshot is encoded inside the frame it shows. zlib's fastest level with
// no row filter does a fifth of the work of libpng's default (level 6, a filter
// chosen per row), which would stall the game for a couple of frames; the
// files come out about half as large again.
bool Encode(std::FILE *file, const unsigned char *rgba, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) png_write_row(png, rgba + std::size_t(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}   // namespace

namespace rlp {

bool WritePng(int fd, const unsigned char *rgba, int width, int height)
{
    std::FILE *file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) close(fd);
        return false;
    }
    const bool written = rgba && width > 0 && height > 0 && Encode(file, rgba, width, height);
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
