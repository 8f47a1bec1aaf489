// Helpers every test may use.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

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

}  // namespace test
