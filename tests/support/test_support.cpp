#include "test_support.h"

#include "platform_test.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>

namespace {
std::atomic<std::size_t> allocations{0};
}

// Counting every operator new lets a test prove that a code path allocates nothing.
void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms must come from the same allocator as the plain delete
// below, or a sanitizer build reports every such pair as a mismatch.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace test {

ScratchDir::ScratchDir() : previous(std::filesystem::current_path())
{
    std::random_device rd;
    for (;;) {
        dir = std::filesystem::temp_directory_path() / ("vorlingo-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(dir)) break;
    }
    std::filesystem::current_path(dir);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    std::filesystem::remove_all(dir, ec);
}

std::size_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

std::filesystem::path SourceDir() { return VORLINGO_SOURCE_DIR; }

namespace {
std::string Label(const std::string &what, int index)
{
    return index < 0 ? what : what + " #" + std::to_string(index);
}
}  // namespace

void ExpectVector(Vector3 actual, Vector3 expected, const std::string &what, int index)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << Label(what, index);
    EXPECT_FLOAT_EQ(actual.y, expected.y) << Label(what, index);
    EXPECT_FLOAT_EQ(actual.z, expected.z) << Label(what, index);
}

void ExpectColor(Color actual, Color expected, const std::string &what, int index)
{
    EXPECT_EQ(actual.r, expected.r) << Label(what, index);
    EXPECT_EQ(actual.g, expected.g) << Label(what, index);
    EXPECT_EQ(actual.b, expected.b) << Label(what, index);
    EXPECT_EQ(actual.a, expected.a) << Label(what, index);
}

Picture Screenshot()
{
    Picture picture;
    Image image = pt::ReadFramebuffer();
    const Color *data = static_cast<const Color *>(image.data);
    picture.width = image.width;
    picture.height = image.height;
    if (data) picture.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height);
    UnloadImage(image);
    return picture;
}

StdoutCapture::StdoutCapture()
    : path(std::filesystem::temp_directory_path() / ("vorlingo-stdout-" + std::to_string(getpid())))
{
    std::fflush(stdout);
    saved = dup(STDOUT_FILENO);
    std::FILE *file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), STDOUT_FILENO);
    std::fclose(file);
}

StdoutCapture::~StdoutCapture()
{
    if (saved >= 0) Lines();
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

std::vector<std::string> StdoutCapture::Lines()
{
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
    }
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace test
