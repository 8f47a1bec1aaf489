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

// Filled from inside operator new and delete, so it must not allocate itself.
constexpr std::size_t heapLogSize = 4096;
test::HeapEvent heapLog[heapLogSize];
std::atomic<std::size_t> heapLogged{0};
std::atomic<bool> heapLogOn{false};

void LogHeap(bool made, const void *block)
{
    if (!block || !heapLogOn.load(std::memory_order_relaxed)) return;
    const std::size_t at = heapLogged.fetch_add(1, std::memory_order_relaxed);
    if (at < heapLogSize) heapLog[at] = {made, block};
}

void *Allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    void *p = std::malloc(size ? size : 1);
    LogHeap(true, p);
    return p;
}

void Free(void *p)
{
    LogHeap(false, p);
    std::free(p);
}
}  // namespace

// Counting every operator new lets a test prove that a code path allocates nothing.
void *operator new(std::size_t size)
{
    if (void *p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms must come from the same allocator as the plain delete
// below, or a sanitizer build reports every such pair as a mismatch.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void operator delete(void *p, const std::nothrow_t &) noexcept { Free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { Free(p); }
void operator delete(void *p) noexcept { Free(p); }
void operator delete[](void *p) noexcept { Free(p); }
void operator delete(void *p, std::size_t) noexcept { Free(p); }
void operator delete[](void *p, std::size_t) noexcept { Free(p); }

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
}  // namespace

pid_t Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
            const ChildStream &out, const ChildStream &err)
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

}  // namespace test

void PrintTo(Color c, std::ostream *out)
{
    *out << "{" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << "}";
}
