// PNG writing with libpng, for the desktop build: screenshots and ExportImage.
#include "internal.h"

#include <png.h>

#include <cstring>

namespace rlp {

bool WritePng(const char *fileName, const unsigned char *rgba, int width, int height)
{
    if (!fileName || !rgba || width <= 0 || height <= 0) return false;
    png_image png;
    // libpng expects a cleared structure with only the version and the picture's description
    // filled in.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGBA;
    // A positive row stride means the top row comes first; the null colour map suits RGBA, which
    // has no palette.
    const bool written = png_image_write_to_file(&png, fileName, 0, rgba, width * 4, nullptr) != 0;
    png_image_free(&png);
    return written;
}

}  // namespace rlp

bool ExportImage(Image image, const char *fileName)
{
    // Checked first because WritePng cannot see the format and would read any data as four bytes a
    // pixel.
    const bool usable = image.data && image.width > 0 && image.height > 0 &&
                        image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    const bool exported =
        usable && rlp::WritePng(fileName, static_cast<const unsigned char *>(image.data), image.width, image.height);
    // Success implies a non-null name, as WritePng refuses null; only the warning needs a
    // substitute.
    if (exported) TraceLog(LOG_INFO, "FILEIO: [%s] Image exported successfully", fileName);
    else TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to export image", fileName ? fileName : "(null)");
    return exported;
}
