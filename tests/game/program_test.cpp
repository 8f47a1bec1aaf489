// The program as a whole: build/vorlingo started as its own process.
#include "test_support.h"
#include "x11_client.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

using test::ReadFile;
using test::Wait;

// Starts the game as a child process and judges it from outside: by its exit status, by what it
// wrote to its two output streams and, where a display exists, by its window. The fixture names a
// pair of capture files that the tests hand to the spawn call and read back once the child has
// ended. One test withholds the display and expects a failure with a message; the parameterised
// one waits for the window, closes it in one of two ways and expects a zero exit.
class ProgramTest : public ::testing::Test {
protected:
    std::string out, err;

    void SetUp() override
    {
        // The process id keeps test processes that run side by side from sharing capture files;
        // tests within one process reuse the names.
        const std::string base = ::testing::TempDir() + "vorlingo-" + std::to_string(getpid());
        out = base + ".out";
        err = base + ".err";
    }
    void TearDown() override
    {
        std::remove(out.c_str());
        std::remove(err.c_str());
    }
};

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndExitsWithOne)
{
    const pid_t pid = test::SpawnGame({"DISPLAY", "WAYLAND_DISPLAY"}, {out}, {err});
    ASSERT_GT(pid, 0);

    EXPECT_EQ(Wait(pid, std::chrono::seconds(60)), 1);
    EXPECT_EQ(ReadFile(err), "vorlingo: cannot open the game window (the log says why)\n");
    // The layer's log gives the reason; nothing past the window ran: no audio device, no sounds, no textures.
    const std::string log = ReadFile(out);
    EXPECT_NE(log.find("ERROR: WINDOW: Cannot open the display"), std::string::npos) << log;
    EXPECT_EQ(log.find("AUDIO"), std::string::npos) << log;
    EXPECT_EQ(log.find("TEXTURE"), std::string::npos) << log;
}

void PressEscape(const test::X11Client &x, test::Window window) { x.Tap(window, XK_Escape); }
void PressCloseButton(const test::X11Client &x, test::Window window) { x.Close(window); }

struct CloseCase {
    const char *name;
    void (*close)(const test::X11Client &, test::Window);
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

class ClosingTest : public ProgramTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTest, TheProgramReturnsZeroWhenItsWindowCloses)
{
    const test::X11Client x;
    ASSERT_TRUE(x.Loaded()) << "libX11 not available";
    ASSERT_TRUE(x.Connected()) << "the test needs an X server (DISPLAY)";
    x.IgnoreErrors();

    const pid_t pid = test::SpawnGame({}, {out}, {err});
    // This must come before the kill below: a pid of -1 there would signal every process the user
    // may signal.
    ASSERT_GT(pid, 0);
    // Other tests may have game windows open on the same display at the same time.
    const test::Window window = x.AwaitWindow(pid, "Vorlingo");
    // A failed ASSERT returns from the test at once, so a child without a window is killed first
    // or it could outlive the test.
    if (!window) kill(pid, SIGKILL);
    ASSERT_NE(window, 0u) << "no window titled Vorlingo appeared\n" << ReadFile(out);

    GetParam().close(x, window);

    EXPECT_EQ(Wait(pid, std::chrono::seconds(60)), 0) << ReadFile(out);
    EXPECT_EQ(ReadFile(err), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingTest,
                         ::testing::Values(CloseCase{"EscapeKey", PressEscape},
                                           CloseCase{"CloseButton", PressCloseButton}),
                         [](const auto &info) { return std::string(info.param.name); });

}   // namespace
