// Helpers every test may use.
#pragma once

#include "raylib.h"

#include <cstddef>
#include <filesystem>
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

// Heap allocations made through operator new since the program started.
std::size_t AllocationCount();

// The repository root, where assets/ lives.
std::filesystem::path SourceDir();

// Field-by-field checks whose failures say which value they were about:
// `what`, and the element's index when there is one.
void ExpectVector(Vector3 actual, Vector3 expected, const std::string &what, int index = -1);
void ExpectColor(Color actual, Color expected, const std::string &what, int index = -1);
inline bool SameRgb(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A copy of the pixels of a frame, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<Color> pixels;
    Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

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

private:
    std::filesystem::path path;
    int saved = -1;
};

}  // namespace test
