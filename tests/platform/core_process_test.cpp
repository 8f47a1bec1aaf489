// The process guards, on the real program (build/vorlingo) started as a child:
// it runs the same whatever its standard streams are, and the signals that ask
// a program to end close its window as the close button does.
#include "test_support.h"
#include "x11_client.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>

namespace {

enum class Stdout { Null, Closed, PipeWithoutReader };

struct StreamCase {
    const char *name;
    Stdout out;
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

// Runs the game with the given standard output from the repository, where its
// sounds are; its standard error is this process's.
class ProcessTest : public ::testing::Test {
protected:
    const test::X11Client x;
    pid_t pid = -1;
    test::Window window = 0;

    void SetUp() override
    {
        ASSERT_TRUE(x.Loaded()) << "libX11 not available";
        ASSERT_TRUE(x.Connected()) << "the test needs an X server (DISPLAY)";
        x.IgnoreErrors();
    }
    void TearDown() override
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void Start(Stdout out)
    {
        int fds[2] = {-1, -1};
        test::ChildStream stream;   // closed unless set below
        if (out == Stdout::PipeWithoutReader) {
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            close(fds[0]);
            stream.fd = fds[1];
        } else if (out == Stdout::Null) {
            stream.file = "/dev/null";
        }
        pid = test::SpawnGame({}, stream, {"", STDERR_FILENO});
        if (fds[1] >= 0) close(fds[1]);
        ASSERT_GT(pid, 0);
    }

    // Waits for the child's window to show the title screen's sky rather than a black, unpainted window.
    void AwaitTheTitle()
    {
        window = x.AwaitWindow(pid, nullptr, [this](test::Window shown) { return x.Painted(shown); });
        ASSERT_NE(window, 0u) << "the title screen never appeared";
    }
};

class StandardStreamsTest : public ProcessTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StandardStreamsTest, TheTitleAppearsAndTheExitKeyEndsWithZero)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().out));
    ASSERT_NO_FATAL_FAILURE(AwaitTheTitle());
    x.Tap(window, XK_Escape);
    EXPECT_EQ(test::Wait(pid, std::chrono::seconds(60)), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, StandardStreamsTest,
                         ::testing::Values(StreamCase{"StdoutClosed", Stdout::Closed},
                                           StreamCase{"StdoutIntoAPipeWithoutReader", Stdout::PipeWithoutReader}),
                         [](const auto &info) { return std::string(info.param.name); });

class QuitSignalTest : public ProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignalTest, EndsTheRunningGameInOrderWithZero)
{
    ASSERT_NO_FATAL_FAILURE(Start(Stdout::Null));
    ASSERT_NO_FATAL_FAILURE(AwaitTheTitle());
    kill(pid, GetParam());
    EXPECT_EQ(test::Wait(pid, std::chrono::seconds(60)), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

}   // namespace
