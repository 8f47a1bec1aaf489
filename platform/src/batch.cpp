// The one vertex batch that every drawing call goes through, and rlgl on top of it.
//
// Vertices are taken to clip space on the CPU as they arrive, so switching
// between the 2D and 3D matrices needs no flush; quads become two triangles and
// lines become thin screen-space quads, so the primitive mode needs none either;
// untextured vertices carry a flag that ignores the bound texture, so the
// default texture mixes with any other. What is left to end a batch: a second
// real texture, a full buffer, the depth test going on or off (3D mode), a
// change between opaque and translucent, and the end of the frame. llvmpipe
// pays for each draw call, and more still for blending every pixel of the
// ground: opaque batches draw with blending off, which gives the same pixels.
#include "gl.h"
#include "internal.h"
#include "rlgl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <iterator>
#include <memory>

namespace {

struct Vertex {
    float x, y, z, w;   // clip space
    float u, v;
    unsigned char r, g, b, a;
    unsigned char textured, pad[3];   // 255: multiply by the batch's texture; 0: colour only
};

// Mat[column * 4 + row], as GL expects.
struct Mat {
    float m[16];
};

Mat Multiply(const Mat &a, const Mat &b)
{
    Mat r{};
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++)
            for (int k = 0; k < 4; k++) r.m[c * 4 + row] += a.m[k * 4 + row] * b.m[c * 4 + k];
    return r;
}

Mat Ortho(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    Mat r{};
    r.m[0] = 2 / (right - left);
    r.m[5] = 2 / (top - bottom);
    r.m[10] = -2 / (farZ - nearZ);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
    r.m[15] = 1;
    return r;
}

Mat Perspective(float fovyDegrees, float aspect, float nearZ, float farZ)
{
    float f = 1 / std::tan(fovyDegrees * DEG2RAD * 0.5f);
    Mat r{};
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farZ + nearZ) / (nearZ - farZ);
    r.m[11] = -1;
    r.m[14] = 2 * farZ * nearZ / (nearZ - farZ);
    return r;
}

Vector3 Sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vector3 Normalize(Vector3 v)
{
    float len = std::sqrt(Dot(v, v));
    return len > 0 ? Vector3{v.x / len, v.y / len, v.z / len} : v;
}

// Right-handed: the camera looks down its own -z, x to its right.
Mat LookAt(Vector3 eye, Vector3 target, Vector3 up)
{
    Vector3 f = Normalize(Sub(target, eye));
    Vector3 s = Normalize(Cross(f, up));
    Vector3 u = Cross(s, f);
    Mat r{};
    r.m[0] = s.x, r.m[4] = s.y, r.m[8] = s.z, r.m[12] = -Dot(s, eye);
    r.m[1] = u.x, r.m[5] = u.y, r.m[9] = u.z, r.m[13] = -Dot(u, eye);
    r.m[2] = -f.x, r.m[6] = -f.y, r.m[10] = -f.z, r.m[14] = Dot(f, eye);
    r.m[15] = 1;
    return r;
}

// 1 MB: the game's busiest frame fits between two texture changes.
constexpr int capacity = 32768;

struct Batch {
    bool ready = false;   // GL objects exist and are checked
    bool unchecked = false;   // GL objects made, to be checked at the next frame (CheckDrawingObjects)
    bool warm = false;   // the driver has drawn in every state (WarmUp)
    GLuint programs[4] = {};   // by Shading
    GLuint shaders[5] = {};   // the vertex shader and the fragment ones, until checked
    GLuint vao = 0, vbo = 0, white = 0;
    std::unique_ptr<Vertex[]> vertices;   // `capacity` of them while ready
    int count = 0;   // vertices waiting in `vertices`
    GLuint texture = 0;   // the real texture the batch uses; 0 while it has none
    bool anyTextured = false, anyPlain = false, anyTinted = false;
    bool drawBlended = false;   // some vertex or the texture of the batch may be translucent
    bool glBlendEnabled = true;   // GL_BLEND as last set
    int drawCalls = 0, lastFrameDrawCalls = 0;

    Mat mvp{};
    float halfWidth = 1, halfHeight = 1;   // viewport, for line widths in pixels

    // rlgl's current state
    int mode = 0;   // of the open rlBegin; 0 outside one
    unsigned int selected = 0;   // as given to rlSetTexture
    float u = 0, v = 0;
    Vector3 normal{0, 0, 1};
    Color color{255, 255, 255, 255};
    Vertex primitive[4];   // corners of the primitive being given
    int corners = 0;

    // Textures known to have no translucent texel. Others, and any beyond the
    // table, are drawn blended, which is always right, only slower.
    unsigned int opaqueTextures[64] = {};
    int opaqueCount = 0;
};
Batch batch;

bool Opaque(unsigned int texture)
{
    for (int i = 0; i < batch.opaqueCount; i++)
        if (batch.opaqueTextures[i] == texture) return true;
    return false;
}

void Forget(unsigned int texture)
{
    unsigned int *table = batch.opaqueTextures;
    for (int i = 0; i < batch.opaqueCount; i++)
        if (table[i] == texture) table[i--] = table[--batch.opaqueCount];
}

const char *vertexSource = R"(
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texcoord;
layout(location = 2) in vec4 color;
layout(location = 3) in float textured;
out vec2 uv;
out vec4 tint;
flat out float useTexture;
void main()
{
    uv = texcoord;
    tint = color;
    useTexture = textured;
    gl_Position = position;
}
)";

// The output is always texture sample x vertex colour. Sampling is what llvmpipe
// spends most of a pixel on, so a batch without textured vertices skips it, one
// without untextured vertices skips the mix, and one whose colours are all white
// skips the multiply too.
enum Shading { ColourOnly, Textured, TexturedWhite, Mixed };

const char *fragmentSource = R"(
in vec2 uv;
in vec4 tint;
flat in float useTexture;
uniform sampler2D tex;
out vec4 fragColor;
void main()
{
#if SHADING == 0
    fragColor = tint;
#elif SHADING == 1
    fragColor = texture(tex, uv) * tint;
#elif SHADING == 2
    fragColor = texture(tex, uv);
#else
    fragColor = mix(vec4(1.0), texture(tex, uv), useTexture) * tint;
#endif
}
)";

GLuint StartShader(GLenum type, const char *header, const char *source)
{
    GLuint shader = glCreateShader(type);
    const char *parts[2] = {header, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    return shader;
}

bool Compiled(GLuint shader)
{
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    GLint type = 0;
    glGetShaderiv(shader, GL_SHADER_TYPE, &type);
    char log[1024] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    TraceLog(LOG_ERROR, "SHADER: [ID %u] Failed to compile the %s shader: %s", shader,
             type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    return false;
}

bool Linked(GLuint program)
{
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return true;
    char log[1024] = "";
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    TraceLog(LOG_ERROR, "SHADER: [ID %u] Failed to link the default shader: %s", program, log);
    return false;
}

// All five shaders are compiled and the four programs linked before any status
// is asked, since asking waits until the driver is done (in a browser, a round
// trip to its GPU process): one wait serves them all, and the driver builds
// while the program goes on.
void StartPrograms()
{
    GLuint vs = batch.shaders[0] = StartShader(GL_VERTEX_SHADER, glslHeader, vertexSource);
    for (int shading = ColourOnly; shading <= Mixed; shading++) {
        char header[96];
        std::snprintf(header, sizeof header, "%s#define SHADING %d\n", glslHeader, shading);
        GLuint fs = batch.shaders[shading + 1] = StartShader(GL_FRAGMENT_SHADER, header, fragmentSource);
        GLuint program = batch.programs[shading] = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
    }
    // Sent now, the driver starts on them while the program goes on.
    glFlush();
}

// False, logged, when a shader did not build; the programs are then deleted.
// The shaders go either way. Each program's sampler reads texture unit 0, as
// every uniform starts at 0.
bool ProgramsBuilt()
{
    bool built = std::all_of(std::begin(batch.programs), std::end(batch.programs), Linked);
    // A program links only if its shaders compiled: they are asked (each question
    // a wait, in a browser) only to tell which failed.
    if (!built) std::for_each(std::begin(batch.shaders), std::end(batch.shaders), Compiled);
    for (GLuint &shader : batch.shaders) {
        glDeleteShader(shader);
        shader = 0;
    }
    if (!built) {
        for (GLuint &program : batch.programs) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    return built;
}

void SetViewport(int width, int height)
{
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    batch.halfWidth = width * 0.5f;
    batch.halfHeight = height * 0.5f;
    if (batch.ready) glViewport(0, 0, width, height);
}

// The game's screen coordinates, origin top-left, y down, over the whole
// framebuffer, however many pixels it has: the web page's buffer may be larger
// than the screen, as raylib's high-DPI mode draws.
void Set2D()
{
    SetViewport(rlp::RenderWidth(), rlp::RenderHeight());
    batch.mvp = Ortho(0, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()), 0, -1, 1);
}

Vertex Lerp(const Vertex &a, const Vertex &b, float t)
{
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    auto mixByte = [t](unsigned char p, unsigned char q) {
        return static_cast<unsigned char>(std::lround(p + (q - p) * t));
    };
    Vertex r = a;
    r.x = mix(a.x, b.x), r.y = mix(a.y, b.y), r.z = mix(a.z, b.z), r.w = mix(a.w, b.w);
    r.u = mix(a.u, b.u), r.v = mix(a.v, b.v);
    r.r = mixByte(a.r, b.r), r.g = mixByte(a.g, b.g), r.b = mixByte(a.b, b.b), r.a = mixByte(a.a, b.a);
    return r;
}

bool Tinted(const Vertex &v) { return (v.r & v.g & v.b & v.a) != 255; }

// Makes room for `n` vertices of the current texture, drawing what is there first if needed.
Vertex *Reserve(int n, bool translucent, bool tinted)
{
    bool textured = batch.selected != 0 && batch.selected != batch.white;
    bool drawBlended = translucent || (textured && !Opaque(batch.selected));
    if (batch.count > 0 && ((textured && batch.texture && batch.texture != batch.selected) ||
                            drawBlended != batch.drawBlended || batch.count + n > capacity))
        rlp::BatchFlush();
    if (textured) batch.texture = batch.selected;
    batch.anyTextured |= textured;
    batch.anyPlain |= !textured;
    batch.anyTinted |= tinted;
    batch.drawBlended = drawBlended;
    Vertex *out = batch.vertices.get() + batch.count;
    batch.count += n;
    return out;
}

void EmitTriangle(const Vertex &a, const Vertex &b, const Vertex &c)
{
    Vertex *out = Reserve(3, a.a < 255 || b.a < 255 || c.a < 255, Tinted(a) || Tinted(b) || Tinted(c));
    out[0] = a, out[1] = b, out[2] = c;
}

void EmitQuad(const Vertex &a, const Vertex &b, const Vertex &c, const Vertex &d)
{
    Vertex *out =
        Reserve(6, a.a < 255 || b.a < 255 || c.a < 255 || d.a < 255, Tinted(a) || Tinted(b) || Tinted(c) || Tinted(d));
    out[0] = a, out[1] = b, out[2] = c;
    out[3] = a, out[4] = c, out[5] = d;
}

// A line one pixel wide as a quad facing the viewer. The part behind the near
// plane is cut off first: projecting it would flip it across the screen.
void EmitLine(Vertex a, Vertex b)
{
    float da = a.z + a.w, db = b.z + b.w;
    if (da < 0 && db < 0) return;
    if (da < 0) a = Lerp(a, b, da / (da - db));
    if (db < 0) b = Lerp(b, a, db / (db - da));
    float dx = (b.x / b.w - a.x / a.w) * batch.halfWidth;
    float dy = (b.y / b.w - a.y / a.w) * batch.halfHeight;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 1e-6f)) return;
    // half a pixel to the left of the line's direction, in normalized device units
    float nx = -dy / len * 0.5f / batch.halfWidth;
    float ny = dx / len * 0.5f / batch.halfHeight;
    Vertex a0 = a, a1 = a, b0 = b, b1 = b;
    a0.x -= nx * a.w, a0.y -= ny * a.w, a1.x += nx * a.w, a1.y += ny * a.w;
    b0.x -= nx * b.w, b0.y -= ny * b.w, b1.x += nx * b.w, b1.y += ny * b.w;
    EmitQuad(a0, b0, b1, a1);
}

int CornersOf(int mode)
{
    switch (mode) {
    case RL_LINES: return 2;
    case RL_TRIANGLES: return 3;
    case RL_QUADS: return 4;
    default: return 0;
    }
}

void AddVertex(float x, float y, float z)
{
    if (rlp::Tracing()) {
        pt::Event e{};
        e.call = pt::Call::Vertex;
        e.a = {x, y, z};
        e.b = batch.normal;
        e.uv = {batch.u, batch.v};
        e.color = batch.color;
        e.texture = batch.selected;
        e.mode = batch.mode;
        rlp::Record(e);
    }
    int needed = CornersOf(batch.mode);
    if (!batch.ready || needed == 0) return;

    const float *m = batch.mvp.m;
    Vertex &p = batch.primitive[batch.corners++];
    p.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    p.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    p.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    p.w = m[3] * x + m[7] * y + m[11] * z + m[15];
    p.u = batch.u, p.v = batch.v;
    p.r = batch.color.r, p.g = batch.color.g, p.b = batch.color.b, p.a = batch.color.a;
    if (batch.corners < needed) return;

    // The texture selected when the primitive completes decides for all its corners.
    Vertex *c = batch.primitive;
    unsigned char textured = batch.selected != 0 && batch.selected != batch.white ? 255 : 0;
    for (int i = 0; i < needed; i++) c[i].textured = textured;
    if (batch.mode == RL_QUADS)
        EmitQuad(c[0], c[1], c[2], c[3]);
    else if (batch.mode == RL_TRIANGLES)
        EmitTriangle(c[0], c[1], c[2]);
    else
        EmitLine(c[0], c[1]);
    batch.corners = 0;
}

// The shaders, the vertex buffer and the GL state the batch draws with, made
// afresh and checked at the next frame. The white texture is not among them.
void MakeDrawingObjects()
{
    StartPrograms();
    glGenVertexArrays(1, &batch.vao);
    glBindVertexArray(batch.vao);
    glGenBuffers(1, &batch.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, batch.vbo);
    glBufferData(GL_ARRAY_BUFFER, capacity * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void *>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void *>(offsetof(Vertex, textured)));

    glEnable(GL_BLEND);
    batch.glBlendEnabled = true;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DEPTH_TEST);
    batch.unchecked = true;
}

// Whether what MakeDrawingObjects made is there, asked right before the frame
// after it draws: each question waits for the driver, so the program went on
// with the rest of its start-up while the driver built the programs (in a
// browser, its GPU process, on a thread of its own). False, logged, when the
// programs did not build. A GL error by then may be the batch's or a texture
// upload's since: it is logged, and the batch draws what it can. The driver
// is logged the first time, when the answers are there at no extra wait.
bool CheckDrawingObjects()
{
    batch.unchecked = false;
    if (!ProgramsBuilt()) {
        TraceLog(LOG_ERROR, "RLGL: Default shader could not be built, nothing will be drawn");
        return false;
    }
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        TraceLog(LOG_WARNING, "RLGL: GL error 0x%x while setting up the vertex batch", error);
    if (!batch.warm) {
        TraceLog(LOG_INFO, "GL: Version: %s", reinterpret_cast<const char *>(glGetString(GL_VERSION)));
        TraceLog(LOG_INFO, "GL: Renderer: %s", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
        TraceLog(LOG_INFO, "RLGL: Default shader and vertex batch ready (%i vertices)", capacity);
    }
    return true;
}

// A driver builds the code for each state it first draws in (a program, the
// depth test, blending, a texture's sampling) when it first draws in it: the
// software renderers spend tens of milliseconds on each, so the game's first
// frame of a new scene would pay for all of them at once. The first frame
// draws a triangle over the corner pixel in each state the batch draws in,
// the white texture bound (every texture of the layer samples alike), and
// clears it to black before the game draws. Not at start-up: there the
// driver's work would hold up the next query that waits for the driver (a
// texture upload's), and the browser's page with it, while the first frame's
// waits for nothing, and the driver builds while the title shows.
void WarmUp()
{
    batch.warm = true;
    Vertex corner[3] = {};
    const float right = -1 + 2 / batch.halfWidth, top = -1 + 2 / batch.halfHeight;
    const float xy[3][2] = {{-1, -1}, {right, -1}, {-1, top}};
    for (int i = 0; i < 3; i++) corner[i] = {xy[i][0], xy[i][1], 0, 1, 0, 0, 255, 255, 255, 255, 255, {}};
    glBindVertexArray(batch.vao);
    glBindBuffer(GL_ARRAY_BUFFER, batch.vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof corner, corner);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batch.white);
    glClearColor(0, 0, 0, 1);
    for (bool depth : {false, true}) {
        depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        for (bool blend : {false, true}) {
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            for (GLuint program : batch.programs) {
                glUseProgram(program);
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
        }
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

}   // namespace

namespace rlp {

bool BatchInit()
{
    batch = Batch{};
    batch.vertices = std::make_unique<Vertex[]>(capacity);
    const unsigned char white[4] = {255, 255, 255, 255};
    batch.white = CreateTexture(1, 1, white);
    if (!batch.white) {
        BatchShutdown();
        return false;
    }
    MakeDrawingObjects();
    TraceLog(LOG_INFO, "TEXTURE: [ID %u] Default texture loaded successfully", batch.white);
    return true;
}

void BatchRemake()
{
    for (GLuint &program : batch.programs) program = 0;
    batch.vao = batch.vbo = 0;
    batch.ready = false;
    MakeDrawingObjects();
}

void BatchShutdown()
{
    if (batch.white) DeleteTexture(batch.white);
    if (batch.vbo) glDeleteBuffers(1, &batch.vbo);
    if (batch.vao) glDeleteVertexArrays(1, &batch.vao);
    for (GLuint program : batch.programs)
        if (program) glDeleteProgram(program);
    for (GLuint shader : batch.shaders)
        if (shader) glDeleteShader(shader);
    batch = Batch{};
}

void BatchFlush()
{
    if (batch.ready && batch.count > 0) {
        Shading shading = !batch.anyTextured ? ColourOnly
                          : batch.anyPlain   ? Mixed
                          : batch.anyTinted  ? Textured
                                             : TexturedWhite;
        glUseProgram(batch.programs[shading]);
        glBindVertexArray(batch.vao);
        glBindBuffer(GL_ARRAY_BUFFER, batch.vbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, batch.count * sizeof(Vertex), batch.vertices.get());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, batch.texture ? batch.texture : batch.white);
        if (batch.drawBlended != batch.glBlendEnabled) {
            batch.drawBlended ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            batch.glBlendEnabled = batch.drawBlended;
        }
        glDrawArrays(GL_TRIANGLES, 0, batch.count);
        batch.drawCalls++;
    }
    batch.count = 0;
    batch.texture = 0;
    batch.anyTextured = batch.anyPlain = batch.anyTinted = false;
}

void BatchBeginFrame()
{
    BatchFlush();
    if (batch.unchecked) batch.ready = CheckDrawingObjects();
    Set2D();
    if (batch.ready && !batch.warm) WarmUp();
    if (batch.ready) glDisable(GL_DEPTH_TEST);
}

void BatchBegin3D(const Camera3D &camera)
{
    BatchFlush();
    SetViewport(RenderWidth(), RenderHeight());
    // The screen's aspect, whatever the framebuffer's rounding to whole pixels.
    float aspect = static_cast<float>(GetScreenWidth()) / static_cast<float>(GetScreenHeight());
    constexpr float nearZ = 0.01f, farZ = 1000.0f;
    Mat projection;
    if (camera.projection == CAMERA_ORTHOGRAPHIC) {
        float top = camera.fovy * 0.5f, right = top * aspect;
        projection = Ortho(-right, right, -top, top, nearZ, farZ);
    } else {
        projection = Perspective(camera.fovy, aspect, nearZ, farZ);
    }
    batch.mvp = Multiply(projection, LookAt(camera.position, camera.target, camera.up));
    if (batch.ready) glEnable(GL_DEPTH_TEST);
}

void BatchEnd3D()
{
    BatchFlush();
    Set2D();
    if (batch.ready) glDisable(GL_DEPTH_TEST);
}

void BatchEndFrame()
{
    BatchFlush();
    batch.lastFrameDrawCalls = batch.drawCalls;
    batch.drawCalls = 0;
}

unsigned int BatchWhiteTexture() { return batch.white; }

void BatchTextureLoaded(unsigned int id, bool opaque)
{
    Forget(id);
    if (opaque && batch.opaqueCount < int(std::size(batch.opaqueTextures)))
        batch.opaqueTextures[batch.opaqueCount++] = id;
}

void BatchTextureUnloaded(unsigned int id)
{
    if (batch.texture == id) BatchFlush();
    Forget(id);
}

int BatchLastFrameDrawCalls() { return batch.lastFrameDrawCalls; }

}   // namespace rlp

void rlBegin(int mode)
{
    if (rlp::Tracing()) {
        pt::Event e{};
        e.call = pt::Call::Begin;
        e.mode = mode;
        rlp::Record(e);
    }
    batch.mode = CornersOf(mode) ? mode : 0;
    batch.corners = 0;
}

void rlEnd()
{
    if (rlp::Tracing()) {
        pt::Event e{};
        e.call = pt::Call::End;
        rlp::Record(e);
    }
    batch.mode = 0;
    batch.corners = 0;
}

void rlVertex2f(float x, float y) { AddVertex(x, y, 0); }

void rlVertex3f(float x, float y, float z) { AddVertex(x, y, z); }

void rlTexCoord2f(float x, float y) { batch.u = x, batch.v = y; }

void rlNormal3f(float x, float y, float z) { batch.normal = {x, y, z}; }

void rlColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a) { batch.color = {r, g, b, a}; }

void rlSetTexture(unsigned int id)
{
    if (rlp::Tracing()) {
        pt::Event e{};
        e.call = pt::Call::SetTexture;
        e.texture = id;
        rlp::Record(e);
    }
    batch.selected = id;
}

unsigned int rlGetTextureIdDefault() { return batch.white; }

void rlDrawRenderBatchActive() { rlp::BatchFlush(); }
