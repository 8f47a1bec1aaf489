// The browser's WebGL beyond what both backends share: programs built while
// start-up goes on, and a lost context made again: the pixels of every texture
// the layer made are kept here, to be uploaded under the same names when the
// browser gives the context back, so that every Texture2D the game holds draws
// as before.
#include "gl.h"
#include "internal.h"

#include <GLES2/gl2ext.h>
#include <emscripten.h>

#include <algorithm>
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

// emscripten enables every extension the browser offers when it makes the context.
EM_JS(bool, BuildsProgramsInBackground, (), {
    return GLctx.getExtension('KHR_parallel_shader_compile') !== null;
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

void BackendAwaitPrograms(const unsigned int *programs, int count)
{
    if (!BuildsProgramsInBackground()) return;
    const auto built = [](unsigned int program) {
        GLint done = GL_FALSE;
        glGetProgramiv(program, GL_COMPLETION_STATUS_KHR, &done);
        return done == GL_TRUE;
    };
    while (!std::all_of(programs, programs + count, built) && BackendStartupPause()) {}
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
