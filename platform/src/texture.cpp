// Texture upload and release.
#include "gl.h"
#include "internal.h"

namespace rlp {

// Turns RGBA images into GL textures and releases them again, keeping the batch and the backend
// informed. LoadTextureFromImage checks context, format and size, then goes through CreateTexture
// to UploadTexture, and last tells the batch whether the image is opaque. UnloadTexture takes the
// reverse path, batch first and then GL and the backend.
void UploadTexture(unsigned int id, int width, int height, const void *rgba)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up top row first, so texture coordinate (0, 0) is the image's first pixel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // GL's default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

unsigned int CreateTexture(int width, int height, const void *rgba)
{
    unsigned int id = 0;
    glGenTextures(1, &id);
    // Id 0 is passed up as the failure value, before anything is uploaded or the backend told.
    if (!id) return 0;
    UploadTexture(id, width, height, rgba);
    BackendTextureCreated(id, width, height, rgba);
    // What a game makes before its first frame (a generated image, say) then
    // runs apart from the upload before it.
    BackendStartupPause();
    return id;
}

void DeleteTexture(unsigned int id)
{
    glDeleteTextures(1, &id);
    BackendTextureDeleted(id);
}

}   // namespace rlp

Texture2D LoadTextureFromImage(Image image)
{
    Texture2D texture{};
    // The batch's white texture exists exactly while there is a GL context to upload to.
    if (!rlp::BatchWhiteTexture()) {
        TraceLog(LOG_WARNING, "TEXTURE: No graphics context, texture not loaded");
        return texture;
    }
    // The upload and the alpha scan below both read four bytes a pixel, so other formats must stop
    // here.
    if (image.format != PIXELFORMAT_UNCOMPRESSED_R8G8B8A8) {
        TraceLog(LOG_WARNING, "TEXTURE: Pixel format %i not supported, texture not loaded", image.format);
        return texture;
    }
    if (!image.data || image.width <= 0 || image.height <= 0) {
        TraceLog(LOG_WARNING, "TEXTURE: Image is empty (%ix%i), texture not loaded", image.width, image.height);
        return texture;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image.width > maxSize || image.height > maxSize) {
        TraceLog(LOG_WARNING, "TEXTURE: Image of %ix%i exceeds the largest texture (%i), texture not loaded",
                 image.width, image.height, maxSize);
        return texture;
    }

    // The pixels stay the caller's to release, as FontInit does right after loading.
    texture.id = rlp::CreateTexture(image.width, image.height, image.data);
    if (!texture.id) {
        TraceLog(LOG_WARNING, "TEXTURE: The graphics context made no texture, texture not loaded");
        return texture;
    }
    bool opaque = true;
    const auto *pixels = static_cast<const unsigned char *>(image.data);
    // Alpha is the fourth byte of each pixel, so a 2x1 image has it at bytes 3 and 7. The scan
    // stops at the first value below 255.
    for (long i = 0, n = long(image.width) * image.height; i < n && opaque; i++) opaque = pixels[i * 4 + 3] == 255;
    rlp::BatchTextureLoaded(texture.id, opaque);
    texture.width = image.width;
    texture.height = image.height;
    texture.mipmaps = 1;
    texture.format = image.format;
    TraceLog(LOG_INFO, "TEXTURE: [ID %u] Texture loaded successfully (%ix%i | R8G8B8A8 | 1 mipmaps)", texture.id,
             texture.width, texture.height);
    return texture;
}

void UnloadTexture(Texture2D texture)
{
    // The batch's own white texture is never deleted here, since its id also marks that a context
    // exists.
    if (texture.id == 0 || !rlp::BatchWhiteTexture() || texture.id == rlp::BatchWhiteTexture()) return;
    // The batch hears first, while the id still names this texture; once deleted, GL may give the
    // same id to a new one. The caller's copy keeps the old id, which is why FontShutdown clears
    // its own.
    rlp::BatchTextureUnloaded(texture.id);
    rlp::DeleteTexture(texture.id);
    TraceLog(LOG_INFO, "TEXTURE: [ID %u] Unloaded texture data from VRAM (GPU)", texture.id);
}
