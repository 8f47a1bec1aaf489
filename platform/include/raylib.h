/* raylib 5.0 API, the subset Vorlingo and its tools use.
 *
 * Written for this project from raylib's public API documentation: the names,
 * types, field layouts, constants and documented behaviour match raylib 5.0 so
 * that the game builds unchanged against either this layer or a genuine raylib.
 * The implementation lives in ../src; this header is its reference.
 */
#ifndef RAYLIB_H
#define RAYLIB_H

#include <stdarg.h>
#include <stdbool.h>

#define RAYLIB_VERSION_MAJOR 5
#define RAYLIB_VERSION_MINOR 0
#define RAYLIB_VERSION_PATCH 0
#define RAYLIB_VERSION "5.0"

#ifndef RLAPI
#define RLAPI
#endif

#ifndef PI
#define PI 3.14159265358979323846f
#endif
#ifndef DEG2RAD
#define DEG2RAD (PI / 180.0f)
#endif
#ifndef RAD2DEG
#define RAD2DEG (180.0f / PI)
#endif

#if defined(__cplusplus)
#define CLITERAL(type) type
#else
#define CLITERAL(type) (type)
#endif

/* ---- Colours: raylib's palette ------------------------------------------ */
#define LIGHTGRAY  CLITERAL(Color){ 200, 200, 200, 255 }
#define GRAY       CLITERAL(Color){ 130, 130, 130, 255 }
#define DARKGRAY   CLITERAL(Color){ 80, 80, 80, 255 }
#define YELLOW     CLITERAL(Color){ 253, 249, 0, 255 }
#define GOLD       CLITERAL(Color){ 255, 203, 0, 255 }
#define ORANGE     CLITERAL(Color){ 255, 161, 0, 255 }
#define PINK       CLITERAL(Color){ 255, 109, 194, 255 }
#define RED        CLITERAL(Color){ 230, 41, 55, 255 }
#define MAROON     CLITERAL(Color){ 190, 33, 55, 255 }
#define GREEN      CLITERAL(Color){ 0, 228, 48, 255 }
#define LIME       CLITERAL(Color){ 0, 158, 47, 255 }
#define DARKGREEN  CLITERAL(Color){ 0, 117, 44, 255 }
#define SKYBLUE    CLITERAL(Color){ 102, 191, 255, 255 }
#define BLUE       CLITERAL(Color){ 0, 121, 241, 255 }
#define DARKBLUE   CLITERAL(Color){ 0, 82, 172, 255 }
#define PURPLE     CLITERAL(Color){ 200, 122, 255, 255 }
#define VIOLET     CLITERAL(Color){ 135, 60, 190, 255 }
#define DARKPURPLE CLITERAL(Color){ 112, 31, 126, 255 }
#define BEIGE      CLITERAL(Color){ 211, 176, 131, 255 }
#define BROWN      CLITERAL(Color){ 127, 106, 79, 255 }
#define DARKBROWN  CLITERAL(Color){ 76, 63, 47, 255 }
#define WHITE      CLITERAL(Color){ 255, 255, 255, 255 }
#define BLACK      CLITERAL(Color){ 0, 0, 0, 255 }
#define BLANK      CLITERAL(Color){ 0, 0, 0, 0 }
#define MAGENTA    CLITERAL(Color){ 255, 0, 255, 255 }
#define RAYWHITE   CLITERAL(Color){ 245, 245, 245, 255 }

/* ---- Types ---------------------------------------------------------------- */
typedef struct Vector2 { float x; float y; } Vector2;
typedef struct Vector3 { float x; float y; float z; } Vector3;
typedef struct Vector4 { float x; float y; float z; float w; } Vector4;

/* Column-major 4x4, fields named by their row-major position as in raylib. */
typedef struct Matrix {
    float m0, m4, m8, m12;
    float m1, m5, m9, m13;
    float m2, m6, m10, m14;
    float m3, m7, m11, m15;
} Matrix;

typedef struct Color { unsigned char r; unsigned char g; unsigned char b; unsigned char a; } Color;
typedef struct Rectangle { float x; float y; float width; float height; } Rectangle;

/* Pixel data in CPU memory; this layer produces PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 only. */
typedef struct Image {
    void *data;
    int width;
    int height;
    int mipmaps;
    int format;
} Image;

/* A texture in GPU memory. */
typedef struct Texture {
    unsigned int id;
    int width;
    int height;
    int mipmaps;
    int format;
} Texture;
typedef Texture Texture2D;

typedef struct Camera3D {
    Vector3 position;
    Vector3 target;
    Vector3 up;
    float fovy;         /* vertical field of view in degrees (perspective) */
    int projection;     /* CAMERA_PERSPECTIVE or CAMERA_ORTHOGRAPHIC */
} Camera3D;
typedef Camera3D Camera;

typedef struct BoundingBox { Vector3 min; Vector3 max; } BoundingBox;

/* The audio buffer and processor are the layer's own opaque records. */
typedef struct rAudioBuffer rAudioBuffer;
typedef struct rAudioProcessor rAudioProcessor;

typedef struct AudioStream {
    rAudioBuffer *buffer;
    rAudioProcessor *processor;
    unsigned int sampleRate;
    unsigned int sampleSize;
    unsigned int channels;
} AudioStream;

/* A whole sound decoded in memory; empty (buffer NULL, frameCount 0) when loading failed. */
typedef struct Sound {
    AudioStream stream;
    unsigned int frameCount;
} Sound;

/* ---- Enumerations ------------------------------------------------------- */
typedef enum {
    LOG_ALL = 0,
    LOG_TRACE,
    LOG_DEBUG,
    LOG_INFO,
    LOG_WARNING,
    LOG_ERROR,
    LOG_FATAL,
    LOG_NONE
} TraceLogLevel;

/* Key codes: the same numbers as GLFW's. */
typedef enum {
    KEY_NULL            = 0,
    KEY_APOSTROPHE      = 39,
    KEY_COMMA           = 44,
    KEY_MINUS           = 45,
    KEY_PERIOD          = 46,
    KEY_SLASH           = 47,
    KEY_ZERO            = 48,
    KEY_ONE             = 49,
    KEY_TWO             = 50,
    KEY_THREE           = 51,
    KEY_FOUR            = 52,
    KEY_FIVE            = 53,
    KEY_SIX             = 54,
    KEY_SEVEN           = 55,
    KEY_EIGHT           = 56,
    KEY_NINE            = 57,
    KEY_SEMICOLON       = 59,
    KEY_EQUAL           = 61,
    KEY_A               = 65,
    KEY_B               = 66,
    KEY_C               = 67,
    KEY_D               = 68,
    KEY_E               = 69,
    KEY_F               = 70,
    KEY_G               = 71,
    KEY_H               = 72,
    KEY_I               = 73,
    KEY_J               = 74,
    KEY_K               = 75,
    KEY_L               = 76,
    KEY_M               = 77,
    KEY_N               = 78,
    KEY_O               = 79,
    KEY_P               = 80,
    KEY_Q               = 81,
    KEY_R               = 82,
    KEY_S               = 83,
    KEY_T               = 84,
    KEY_U               = 85,
    KEY_V               = 86,
    KEY_W               = 87,
    KEY_X               = 88,
    KEY_Y               = 89,
    KEY_Z               = 90,
    KEY_LEFT_BRACKET    = 91,
    KEY_BACKSLASH       = 92,
    KEY_RIGHT_BRACKET   = 93,
    KEY_GRAVE           = 96,
    KEY_SPACE           = 32,
    KEY_ESCAPE          = 256,
    KEY_ENTER           = 257,
    KEY_TAB             = 258,
    KEY_BACKSPACE       = 259,
    KEY_INSERT          = 260,
    KEY_DELETE          = 261,
    KEY_RIGHT           = 262,
    KEY_LEFT            = 263,
    KEY_DOWN            = 264,
    KEY_UP              = 265,
    KEY_PAGE_UP         = 266,
    KEY_PAGE_DOWN       = 267,
    KEY_HOME            = 268,
    KEY_END             = 269,
    KEY_CAPS_LOCK       = 280,
    KEY_SCROLL_LOCK     = 281,
    KEY_NUM_LOCK        = 282,
    KEY_PRINT_SCREEN    = 283,
    KEY_PAUSE           = 284,
    KEY_F1              = 290,
    KEY_F2              = 291,
    KEY_F3              = 292,
    KEY_F4              = 293,
    KEY_F5              = 294,
    KEY_F6              = 295,
    KEY_F7              = 296,
    KEY_F8              = 297,
    KEY_F9              = 298,
    KEY_F10             = 299,
    KEY_F11             = 300,
    KEY_F12             = 301,
    KEY_LEFT_SHIFT      = 340,
    KEY_LEFT_CONTROL    = 341,
    KEY_LEFT_ALT        = 342,
    KEY_LEFT_SUPER      = 343,
    KEY_RIGHT_SHIFT     = 344,
    KEY_RIGHT_CONTROL   = 345,
    KEY_RIGHT_ALT       = 346,
    KEY_RIGHT_SUPER     = 347,
    KEY_KB_MENU         = 348,
    KEY_KP_0            = 320,
    KEY_KP_1            = 321,
    KEY_KP_2            = 322,
    KEY_KP_3            = 323,
    KEY_KP_4            = 324,
    KEY_KP_5            = 325,
    KEY_KP_6            = 326,
    KEY_KP_7            = 327,
    KEY_KP_8            = 328,
    KEY_KP_9            = 329,
    KEY_KP_DECIMAL      = 330,
    KEY_KP_DIVIDE       = 331,
    KEY_KP_MULTIPLY     = 332,
    KEY_KP_SUBTRACT     = 333,
    KEY_KP_ADD          = 334,
    KEY_KP_ENTER        = 335,
    KEY_KP_EQUAL        = 336
} KeyboardKey;

typedef enum {
    PIXELFORMAT_UNCOMPRESSED_GRAYSCALE = 1,
    PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA,
    PIXELFORMAT_UNCOMPRESSED_R5G6B5,
    PIXELFORMAT_UNCOMPRESSED_R8G8B8,
    PIXELFORMAT_UNCOMPRESSED_R5G5B5A1,
    PIXELFORMAT_UNCOMPRESSED_R4G4B4A4,
    PIXELFORMAT_UNCOMPRESSED_R8G8B8A8
} PixelFormat;

typedef enum {
    CAMERA_PERSPECTIVE = 0,
    CAMERA_ORTHOGRAPHIC
} CameraProjection;

#if defined(__cplusplus)
extern "C" {
#endif

/* ---- Window and timing (core.cpp) ---------------------------------------- */
RLAPI void InitWindow(int width, int height, const char *title);
RLAPI void CloseWindow(void);
RLAPI bool WindowShouldClose(void);       /* close button used or exit key pressed */
RLAPI bool IsWindowReady(void);
RLAPI int GetScreenWidth(void);
RLAPI int GetScreenHeight(void);
RLAPI void SetExitKey(int key);           /* KEY_ESCAPE by default; KEY_NULL disables it */

RLAPI void SetTargetFPS(int fps);         /* 0: no wait in EndDrawing */
RLAPI float GetFrameTime(void);           /* seconds the previous whole frame took */
RLAPI double GetTime(void);               /* seconds since InitWindow */
RLAPI int GetFPS(void);

RLAPI void BeginDrawing(void);
RLAPI void EndDrawing(void);              /* present, poll input, wait out the frame */
RLAPI void ClearBackground(Color color);
RLAPI void BeginMode3D(Camera3D camera);
RLAPI void EndMode3D(void);

/* ---- Keyboard (core.cpp) --------------------------------------------------- */
RLAPI bool IsKeyPressed(int key);         /* went down this frame; never repeats while held */
RLAPI bool IsKeyDown(int key);
RLAPI bool IsKeyReleased(int key);        /* went up this frame */
RLAPI bool IsKeyUp(int key);

/* ---- Log ----------------------------------------------------------------------- */
RLAPI void SetTraceLogLevel(int logLevel);
RLAPI void TraceLog(int logLevel, const char *text, ...);

/* ---- Random values (random.cpp): the layer's own generator, never the C library's -- */
RLAPI void SetRandomSeed(unsigned int seed);
RLAPI int GetRandomValue(int min, int max);   /* both bounds included */

/* ---- Files (files.cpp) ------------------------------------------------------------- */
RLAPI bool DirectoryExists(const char *dirPath);
RLAPI const char *GetApplicationDirectory(void);   /* with a trailing slash; a static string */

/* ---- Capture (capture.cpp) ----------------------------------------------------- */
RLAPI void TakeScreenshot(const char *fileName);   /* PNG of the window */

/* ---- 2D shapes (shapes.cpp) ---------------------------------------------------- */
RLAPI void DrawRectangle(int posX, int posY, int width, int height, Color color);
RLAPI void DrawCircle(int centerX, int centerY, float radius, Color color);

/* ---- Colours --------------------------------------------------------------------- */
RLAPI Color Fade(Color color, float alpha);   /* alpha 0..1 replaces the colour's alpha */

/* ---- Text (text.cpp): the built-in font ------------------------------------------ */
RLAPI void DrawText(const char *text, int posX, int posY, int fontSize, Color color);
RLAPI int MeasureText(const char *text, int fontSize);
RLAPI const char *TextFormat(const char *text, ...);   /* static ring of buffers */

/* ---- 3D shapes (shapes.cpp) ------------------------------------------------------ */
RLAPI void DrawLine3D(Vector3 startPos, Vector3 endPos, Color color);
RLAPI void DrawCube(Vector3 position, float width, float height, float length, Color color);
RLAPI void DrawCubeWires(Vector3 position, float width, float height, float length, Color color);
RLAPI void DrawSphere(Vector3 centerPos, float radius, Color color);
RLAPI void DrawBoundingBox(BoundingBox box, Color color);

/* ---- Collision (collision.cpp) ----------------------------------------------------- */
RLAPI bool CheckCollisionBoxes(BoundingBox box1, BoundingBox box2);   /* touching counts */

/* ---- Images (image.cpp) -------------------------------------------------------------- */
RLAPI Image GenImageColor(int width, int height, Color color);
RLAPI Image GenImageWhiteNoise(int width, int height, float factor);
RLAPI Image GenImageCellular(int width, int height, int tileSize);
RLAPI void ImageColorTint(Image *image, Color color);
RLAPI void ImageDrawRectangle(Image *dst, int posX, int posY, int width, int height, Color color);
RLAPI Color *LoadImageColors(Image image);
RLAPI void UnloadImageColors(Color *colors);
RLAPI void UnloadImage(Image image);
RLAPI bool ExportImage(Image image, const char *fileName);   /* PNG */

/* ---- Textures (texture.cpp) ---------------------------------------------------------- */
RLAPI Texture2D LoadTextureFromImage(Image image);
RLAPI void UnloadTexture(Texture2D texture);

/* ---- Audio (audio.cpp) ----------------------------------------------------------------- */
RLAPI void InitAudioDevice(void);
RLAPI void CloseAudioDevice(void);
RLAPI bool IsAudioDeviceReady(void);
RLAPI Sound LoadSound(const char *fileName);
RLAPI bool IsSoundReady(Sound sound);
RLAPI void UnloadSound(Sound sound);
RLAPI void PlaySound(Sound sound);
RLAPI void StopSound(Sound sound);
RLAPI bool IsSoundPlaying(Sound sound);
RLAPI void SetSoundVolume(Sound sound, float volume);

#if defined(__cplusplus)
}
#endif

#endif /* RAYLIB_H */
