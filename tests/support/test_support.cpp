#include "test_support.h"

#include "platform_test.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <sstream>
#include <thread>

extern char **environ;

namespace {
std::atomic<std::size_t> allocations{0};

// Filled from inside the allocator, so it must not allocate itself.
constexpr std::size_t heapLogSize = 4096;
test::HeapEvent heapLog[heapLogSize];
std::atomic<std::size_t> heapLogged{0};
std::atomic<bool> heapLogOn{false};

void LogHeap(bool made, const volatile void *block)
{
    if (!block || !heapLogOn.load(std::memory_order_relaxed)) return;
    const std::size_t at = heapLogged.fetch_add(1, std::memory_order_relaxed);
    if (at < heapLogSize) heapLog[at] = {made, const_cast<const void *>(block)};
}

// The test program's own code: the game, the layer, the tests (all linked in
// statically), as the linker marks it out.
extern "C" char __executable_start[], etext[];

// A block counts when the call that made it came from that code. The GL
// driver and the X libraries make and free blocks of their own in every frame;
// what they do is not the game's to answer for. Every operator new, whoever
// calls it, comes from there too (see below).
void Made(const volatile void *block, const void *caller)
{
    if (!block || caller < __executable_start || caller >= etext) return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    LogHeap(true, block);
}

void Freed(const volatile void *block) { LogHeap(false, block); }
}   // namespace

// Counting the blocks made, by operator new and by the C library's functions,
// lets a test prove that a code path allocates nothing.
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer defines malloc and its relatives itself; a definition here
// would hand out the C library's blocks to code that frees them into
// AddressSanitizer's, or the reverse. Instead it tells hooks of every block it
// makes or frees, whichever function made it, and keeps the stack that made
// each block: the frame after the allocation function's own is its caller.
#include <sanitizer/asan_interface.h>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*made)(const volatile void *, std::size_t),
                                                         void (*freed)(const volatile void *));
namespace {
void OnMade(const volatile void *block, std::size_t)
{
    void *frames[2] = {};
    int thread = 0;
    if (__asan_get_alloc_stack(const_cast<void *>(block), frames, 2, &thread) == 2) Made(block, frames[1]);
}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMade, Freed);
}   // namespace
#else
// glibc lets a program define malloc and its relatives itself (every library's
// calls then come here) and keeps its own reachable under __libc_ names. The
// blocks are glibc's, so what is not defined here (malloc_usable_size, say)
// still works on them.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void *__libc_valloc(std::size_t size);
void *__libc_pvalloc(std::size_t size);
void __libc_free(void *block);
}

namespace {
void *Counted(void *block, const void *caller)
{
    Made(block, caller);
    return block;
}
}   // namespace

extern "C" {
void *malloc(std::size_t size) noexcept { return Counted(__libc_malloc(size), __builtin_return_address(0)); }
void *calloc(std::size_t count, std::size_t size) noexcept
{
    return Counted(__libc_calloc(count, size), __builtin_return_address(0));
}
void *realloc(void *block, std::size_t size) noexcept
{
    void *moved = __libc_realloc(block, size);
    if (block && (moved || size == 0)) Freed(block);
    return Counted(moved, __builtin_return_address(0));
}
void *memalign(std::size_t alignment, std::size_t size) noexcept
{
    return Counted(__libc_memalign(alignment, size), __builtin_return_address(0));
}
void *aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    return Counted(__libc_memalign(alignment, size), __builtin_return_address(0));
}
int posix_memalign(void **block, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void *made = Counted(__libc_memalign(alignment, size), __builtin_return_address(0));
    if (!made) return ENOMEM;
    *block = made;
    return 0;
}
void *valloc(std::size_t size) noexcept { return Counted(__libc_valloc(size), __builtin_return_address(0)); }
void *pvalloc(std::size_t size) noexcept { return Counted(__libc_pvalloc(size), __builtin_return_address(0)); }
void free(void *block) noexcept
{
    Freed(block);
    __libc_free(block);
}
}
#endif

// operator new takes its blocks from malloc here, in this program's code, so
// each one counts, whoever asked for it: the C++ library's own code that our
// templates call (a string growing, say) allocates for us. The result is
// looked at after the call, so the call is never made as a jump that would
// hand malloc the caller's return address instead.
void *operator new(std::size_t size)
{
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms must come from the same allocator as the plain delete
// below, or a sanitizer build reports every such pair as a mismatch.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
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

void BeginHeapLog()
{
    heapLogged = 0;
    heapLogOn = true;
}

std::vector<HeapEvent> EndHeapLog()
{
    heapLogOn = false;
    const std::size_t count = std::min(heapLogged.load(), heapLogSize);
    return std::vector<HeapEvent>(heapLog, heapLog + count);
}

std::filesystem::path SourceDir() { return VORLINGO_SOURCE_DIR; }

namespace {
std::string Label(const std::string &what, int index) { return index < 0 ? what : what + " #" + std::to_string(index); }
}   // namespace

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

bool Picture::operator==(const Picture &other) const
{
    return width == other.width && height == other.height &&
           std::equal(pixels.begin(), pixels.end(), other.pixels.begin(), other.pixels.end(), SameColor);
}

Picture TakePicture(Image image)
{
    Picture picture;
    const Color *data = static_cast<const Color *>(image.data);
    picture.width = image.width;
    picture.height = image.height;
    if (data) picture.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height);
    UnloadImage(image);
    return picture;
}

Picture Screenshot() { return TakePicture(pt::ReadFramebuffer()); }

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
    if (saved >= 0) Text();
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

std::string StdoutCapture::Text()
{
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
    }
    return ReadFile(path);
}

std::vector<std::string> StdoutCapture::Lines()
{
    std::vector<std::string> lines;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string StdoutOf(const std::function<void()> &body)
{
    StdoutCapture capture;
    body();
    return capture.Text();
}

namespace {
void Redirect(posix_spawn_file_actions_t &actions, int stream, const ChildStream &to)
{
    if (!to.file.empty())
        posix_spawn_file_actions_addopen(&actions, stream, to.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else if (to.fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, to.fd, stream);
    else
        posix_spawn_file_actions_addclose(&actions, stream);
}
}   // namespace

pid_t Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &environment, const ChildStream &out,
            const ChildStream &err)
{
    auto nameOf = [](const std::string &variable) { return variable.substr(0, variable.find('=')); };
    std::vector<std::string> variables;
    for (char **entry = environ; *entry; entry++) {
        const std::string variable = *entry;
        bool changed = false;
        for (const std::string &change : environment) changed |= nameOf(change) == nameOf(variable);
        if (!changed) variables.push_back(variable);
    }
    for (const std::string &change : environment)
        if (change.find('=') != std::string::npos) variables.push_back(change);
    std::vector<char *> envp;
    for (std::string &variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char *> args;
    for (std::string &argument : arguments) args.push_back(argument.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Redirect(actions, STDOUT_FILENO, out);
    if (!err.file.empty() && err.file == out.file)
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else
        Redirect(actions, STDERR_FILENO, err);

    // This process ignores SIGPIPE (it links the layer) and may have been
    // started ignoring the quit signals: the child gets the default actions
    // back and nothing blocked, as a shell would start it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

pid_t SpawnGame(std::vector<std::string> environment, const ChildStream &out, const ChildStream &err)
{
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    environment.push_back("ASAN_OPTIONS=" + (sanitizer ? std::string(sanitizer) + ":" : std::string()) +
                          "detect_leaks=0");
    return Spawn({VORLINGO_BINARY_DIR "/vorlingo"}, environment, out, err);
}

int Wait(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildResult Run(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                std::chrono::seconds limit)
{
    ChildResult result;
    const std::string log = ::testing::TempDir() + "vorlingo-child-" + std::to_string(getpid());
    const pid_t pid = Spawn(argv, environment, {log}, {log});
    if (pid < 0) return result;
    result.status = Wait(pid, limit);
    result.output = ReadFile(log);
    std::remove(log.c_str());
    return result;
}

std::string SelfPath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned SeedWhere(const std::function<bool()> &accept)
{
    for (unsigned seed = 1; seed < 50000000; seed++) {
        std::srand(seed);
        if (accept()) return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

}   // namespace test

void PrintTo(Color c, std::ostream *out)
{
    *out << "{" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << "}";
}
