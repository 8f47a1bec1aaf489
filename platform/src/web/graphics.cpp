// The browser's WebGL beyond what both backends share: a lost context made
// again. The pixels of every texture the layer made are kept here, to be
// uploaded under the same names when the browser gives the context back, so
// that every Texture2D the game holds draws as before.
#include "gl.h"
#include "internal.h"

#include <emscripten.h>

#include <cstddef>
#include <vector>

// JavaScript, which the C++ formatter would mangle.
// clang-format off
// emscripten's GL tables map the names the layer holds to WebGL objects, and
// every one of those died with the old context.
EM_JS(void, ForgetLostObjects, (), {
    for (const table of [GL.buffers, GL.programs, GL.shaders, GL.vaos, GL.textures, GL.framebuffers,
                         GL.renderbuffers])
        table.fill(null);
});

// A new texture object under a name the layer already gave out.
EM_JS(void, RenewTextureName, (unsigned int id), {
    const texture = GLctx.createTexture();
    if (!texture) return;
    texture.name = id;
    GL.textures[id] = texture;
});

// clang-format on

namespace {

struct KeptTexture {
    unsigned int id;
    int width, height;
    std::vector<unsigned char> rgba;
};

std::vector<KeptTexture> keptTextures;

}   // namespace

namespace rlp {

void BackendTextureCreated(unsigned int id, int width, int height, const void *rgba)
{
    const auto *bytes = static_cast<const unsigned char *>(rgba);
    keptTextures.push_back({id, width, height, {bytes, bytes + std::size_t(width) * height * 4}});
}

void BackendTextureDeleted(unsigned int id)
{
    std::erase_if(keptTextures, [id](const KeptTexture &kept) { return kept.id == id; });
}

void RemakeGraphics()
{
    ForgetLostObjects();
    for (const KeptTexture &kept : keptTextures) {
        RenewTextureName(kept.id);
        UploadTexture(kept.id, kept.width, kept.height, kept.rgba.data());
    }
    BatchRemake();
}

}   // namespace rlp
