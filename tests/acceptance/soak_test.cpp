// A long run through the real loop: the autopilot plays from the title screen
// until its first hit, or an hour of game time, at a fixed 1/60 s per pass.
// The world must stay bounded: never more than six rows of obstacles alive, no
// heap allocation in any run update, resident memory flat.
#include "autopilot.h"
#include "game/game.h"
#include "obstacles/obstacle_field.h"
#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr float frameTime = 1.0f / 60.0f;
// The first running frames still fill the GL driver's lazily grown caches:
// memory is measured from here on.
constexpr int settlingPasses = 60;
// Six rows of at most two records each.
constexpr size_t obstacleLimit = 12;

#if defined(__SANITIZE_ADDRESS__)
#define VORLINGO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLINGO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef VORLINGO_ADDRESS_SANITIZER
// From the sanitizer runtime's allocator interface; not every compiler ships its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

// A pass costs several times as much here; half a minute of game time still
// lays and drops a dozen rows, which is what the sanitizers watch.
constexpr int runningPassLimit = 60 * 30;

// AddressSanitizer keeps freed blocks in quarantine, so resident memory grows
// with any churn below us; the bytes still allocated are what must stay flat.
long MemoryKiB() { return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024); }
const char *const memoryName = "heap in use";
#else
constexpr int runningPassLimit = 60 * 60 * 60;

// Resident set size, read without the heap so that reading it is no allocation.
long MemoryKiB()
{
    char text[8192];
    const int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0) return -1;
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return -1;
    text[length] = '\0';
    const char *line = std::strstr(text, "VmRSS:");
    return line ? std::strtol(line + 6, nullptr, 10) : -1;
}
const char *const memoryName = "VmRSS";
#endif

struct Soak {
    explicit Soak(const Game &game) : game(game) {}

    const Game &game;
    int startPass = -1, lastRunningPass = -1;
    size_t mostObstacles = 0;
    int overLimitPass = -1;
    std::vector<int> allocatingPasses;
    std::size_t countAfterDriver = 0;
    long memoryStart = -1, memoryEnd = -1;
    float score = 0, distance = 0;
    bool hit = false;

    // Asked at the end of every pass for the next one's keys: the place to
    // look at what the pass left. What was allocated between the previous
    // return and this call belongs to that pass alone, not to this bookkeeping.
    bool Keys(int pass, std::vector<int> &keys)
    {
        const std::size_t allocations = test::AllocationCount();
        if (pass == 0) return true;
        if (startPass < 0) {
            if (game.state != GameState::Menu) return false;
            startPass = pass;   // Enter starts the run in this pass; its updates follow
            keys.push_back(KEY_ENTER);
            countAfterDriver = test::AllocationCount();
            return true;
        }
        const int running = pass - 1 - startPass;   // run updates done so far
        if (running > 0 && allocations != countAfterDriver) allocatingPasses.push_back(running);
        if (game.state != GameState::Playing) {
            hit = game.state == GameState::GameOver;
            memoryEnd = MemoryKiB();
            return false;
        }
        lastRunningPass = running;
        score = game.score;
        distance = game.distance;
        const size_t obstacles = game.obstacleField->obstacles.size();
        mostObstacles = std::max(mostObstacles, obstacles);
        if (obstacles > obstacleLimit && overLimitPass < 0) overLimitPass = running;
        if (running == settlingPasses) memoryStart = MemoryKiB();
        if (running >= runningPassLimit) {
            memoryEnd = MemoryKiB();
            return false;
        }
        test::AutopilotKeys(game, frameTime, keys);
        countAfterDriver = test::AllocationCount();
        return true;
    }
};

TEST(Soak, TheAutopilotPlaysUntilItsFirstHitWithTheWorldBounded)
{
    Game game;
    Soak soak(game);
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyDriver([&soak](int pass, std::vector<int> &keys) { return soak.Keys(pass, keys); });

    EXPECT_EQ(PlayGame(game), 0);
    pt::Reset();

    ASSERT_GT(soak.lastRunningPass, settlingPasses) << "the run ended before it settled";
    EXPECT_LE(soak.mostObstacles, obstacleLimit) << "first over the limit in running pass " << soak.overLimitPass;
    EXPECT_TRUE(soak.allocatingPasses.empty())
        << soak.allocatingPasses.size() << " running passes allocated, the first " << soak.allocatingPasses.front();
    ASSERT_GT(soak.memoryStart, 0);
    ASSERT_GT(soak.memoryEnd, 0);
    // Nothing of ours grows, but the C libraries below (Mesa, Xlib, OpenAL
    // Soft) use malloc, which the count above cannot see, and the allocator
    // may map a page or two more as their short-lived blocks come and go.
    // Any steady growth per pass would show far beyond this over thousands of passes.
    EXPECT_LE(soak.memoryEnd - soak.memoryStart, 2048) << "KiB, from " << soak.memoryStart;

    std::printf("soak: %d running passes (%.1f s of game time), %s, score %.1f, distance %.1f, "
                "at most %zu obstacles, %s %ld KiB after settling, %ld KiB at the end\n",
                soak.lastRunningPass, soak.lastRunningPass * frameTime, soak.hit ? "ended on a hit" : "no hit",
                soak.score, soak.distance, soak.mostObstacles, memoryName, soak.memoryStart, soak.memoryEnd);
}

}   // namespace
