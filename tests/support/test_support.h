// Helpers every test may use.
#pragma once

#include "raylib.h"

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace test {

// A fresh empty directory that becomes the working directory for the
// object's lifetime; removed again afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::filesystem::path &path() const { return dir; }

private:
    std::filesystem::path dir;
    std::filesystem::path previous;
};

// Heap blocks made since the program started, by operator new or the C
// library's allocation functions, from every thread and library.
std::size_t AllocationCount();

// Heap blocks made and freed while the log is on, in order, from every thread;
// the first few thousand are kept.
struct HeapEvent {
    bool made;
    const void *block;
};
void BeginHeapLog();
std::vector<HeapEvent> EndHeapLog();

// The repository root, where assets/ lives.
std::filesystem::path SourceDir();

// Field-by-field checks whose failures say which value they were about:
// `what`, and the element's index when there is one.
void ExpectVector(Vector3 actual, Vector3 expected, const std::string &what, int index = -1);
void ExpectColor(Color actual, Color expected, const std::string &what, int index = -1);
inline bool SameRgb(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool SameColor(Color a, Color b) { return SameRgb(a, b) && a.a == b.a; }
// The largest difference between two colours in any of red, green and blue.
inline int ColorDistance(Color a, Color b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A copy of the pixels of a frame, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<Color> pixels;
    Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Picture &other) const;
};

// The pixels of an RGBA8 image, which is unloaded.
Picture TakePicture(Image image);

// The back buffer as drawn so far (a window must be open).
Picture Screenshot();

// Standard output, where the layer writes its log, goes to a file while this
// lives; Lines() restores it and returns what was written.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    std::vector<std::string> Lines();
    std::string Text();   // the same, whole

private:
    std::filesystem::path path;
    int saved = -1;
};

// Standard output while `body` runs.
std::string StdoutOf(const std::function<void()> &body);

// Child processes. `environment` changes this process's own for the child:
// "NAME=value" sets a variable, "NAME" alone removes it.

// One of a child's standard streams: the file named, created afresh; without
// a name, this process's descriptor `fd`, or closed when that is -1.
struct ChildStream {
    std::string file;
    int fd = -1;
};

// Starts `argv` (its first word looked up in PATH unless it holds a slash) with
// standard output and standard error as given (the same file for both when
// they name one); the pid, or -1.
pid_t Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &environment, const ChildStream &out,
            const ChildStream &err);
// Starts the game, build/vorlingo, as Spawn does. In a sanitized build its own
// leak check stays off: Mesa's software driver leaves memory behind when the
// window closes, which would turn the exit code into the sanitizer's; the
// other tests check the game's memory in-process.
pid_t SpawnGame(std::vector<std::string> environment, const ChildStream &out, const ChildStream &err);
// The child's exit code once it ends, or -1 when it did not exit normally or
// was still running after `limit` (then it is killed).
int Wait(pid_t pid, std::chrono::seconds limit);

struct ChildResult {
    int status = -1;   // as Wait returns it
    std::string output;   // standard output and standard error together
};
ChildResult Run(const std::vector<std::string> &argv, const std::vector<std::string> &environment = {},
                std::chrono::seconds limit = std::chrono::seconds(240));

// This test program, for running one of its cases in a fresh process.
std::string SelfPath();

std::string ReadFile(const std::filesystem::path &path);

// The first seed from 1 up after which the C library's rand() sequence satisfies `accept`.
unsigned SeedWhere(const std::function<bool()> &accept);

}   // namespace test

// Colours compare and print by their four channels.
inline bool operator==(Color a, Color b) { return test::SameColor(a, b); }
void PrintTo(Color c, std::ostream *out);
