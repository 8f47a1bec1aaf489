// The quit signals around a window's life: one the program was started
// ignoring (under nohup, say) stays ignored through the whole game, and
// CloseWindow gives back the actions that InitWindow found.
#include "game/game.h"
#include "platform_test.h"
#include "raylib.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char *const ignoredVariable = "VORLINGO_TEST_IGNORED_SIGNAL";

struct sigaction ActionOf(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action;
}

std::string Name(int signal) { return std::string("SIG") + sigabbrev_np(signal); }

// The whole game, which the cases below start with the signal the environment
// names ignored. The signal comes in the tenth frame; the game plays on to the
// end of its script all the same.
TEST(StartedIgnoringChild, TheGamePlaysOnThroughTheSignal)
{
    const char *number = std::getenv(ignoredVariable);
    if (!number) GTEST_SKIP() << "started by IgnoredSignals.* with the signal ignored";
    const int signal = std::atoi(number);
    ASSERT_EQ(ActionOf(signal).sa_handler, SIG_IGN) << Name(signal) << " was not ignored at the start";
    constexpr int passes = 30, signalFrame = 10;
    int frames = 0;
    pt::SetFixedFrameTime(1 / 60.0f);
    pt::SetKeyDriver([](int pass, std::vector<int> &) { return pass < passes; });
    pt::SetFrameHook([signal, &frames](int frame) {
        frames++;
        if (frame == signalFrame) raise(signal);
    });
    Game game;
    EXPECT_EQ(PlayGame(game), 0);
    EXPECT_EQ(frames, passes) << "the ignored " << Name(signal) << " ended the game";
    EXPECT_EQ(ActionOf(signal).sa_handler, SIG_IGN) << Name(signal) << " is no longer ignored after CloseWindow";
    pt::Reset();
}

class IgnoredSignals : public ::testing::TestWithParam<int> {};

TEST_P(IgnoredSignals, StayIgnoredThroughTheGame)
{
    // As nohup does it: the shell ignores the signal, and a program it execs starts so.
    const std::string script = "trap '' " + std::string(sigabbrev_np(GetParam())) + "; exec \"$0\" \"$1\"";
    const test::ChildResult run =
        test::Run({"/bin/sh", "-c", script, test::SelfPath(), "--gtest_filter=StartedIgnoringChild.*"},
                  {std::string(ignoredVariable) + "=" + std::to_string(GetParam())});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[       OK ] StartedIgnoringChild.TheGamePlaysOnThroughTheSignal"), std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignals, ::testing::Values(SIGHUP, SIGINT, SIGTERM),
                         [](const auto &info) { return Name(info.param); });

volatile sig_atomic_t caught;
void Catch(int signal) { caught = signal; }

struct ActionCase {
    const char *name;
    void (*handler)(int);
};

void PrintTo(const ActionCase &c, std::ostream *os) { *os << c.name; }

class ActionsFound : public ::testing::TestWithParam<ActionCase> {};

// What the program had set for each quit signal before the window opened, its
// flags and mask included, is what it has again once the window has closed.
TEST_P(ActionsFound, AreBackAfterCloseWindow)
{
    constexpr int quitSignals[] = {SIGHUP, SIGINT, SIGTERM};
    struct sigaction own {};
    own.sa_handler = GetParam().handler;
    sigemptyset(&own.sa_mask);
    sigaddset(&own.sa_mask, SIGUSR1);
    own.sa_flags = SA_NODEFER;
    std::vector<struct sigaction> found;
    for (int signal : quitSignals) {
        ASSERT_EQ(sigaction(signal, &own, nullptr), 0);
        found.push_back(ActionOf(signal));
    }

    SetTraceLogLevel(LOG_WARNING);
    InitWindow(64, 48, "core_signals_test");
    ASSERT_TRUE(IsWindowReady());
    if (GetParam().handler != SIG_IGN) {
        for (int signal : quitSignals)
            EXPECT_NE(ActionOf(signal).sa_handler, GetParam().handler) << Name(signal) << " is not the window's";
    }
    CloseWindow();

    for (size_t i = 0; i < std::size(quitSignals); i++) {
        const struct sigaction now = ActionOf(quitSignals[i]);
        EXPECT_EQ(now.sa_handler, found[i].sa_handler) << Name(quitSignals[i]);
        EXPECT_EQ(now.sa_flags, found[i].sa_flags) << Name(quitSignals[i]);
        EXPECT_EQ(sigismember(&now.sa_mask, SIGUSR1), 1) << Name(quitSignals[i]);
    }
    if (GetParam().handler == Catch) {
        raise(SIGTERM);
        EXPECT_EQ(caught, SIGTERM) << "the program's own handler did not run";
    }
}

INSTANTIATE_TEST_SUITE_P(Before, ActionsFound,
                         ::testing::Values(ActionCase{"OwnHandler", Catch}, ActionCase{"Default", SIG_DFL},
                                           ActionCase{"Ignored", SIG_IGN}),
                         [](const auto &info) { return std::string(info.param.name); });

}   // namespace
