// A recording outlives whatever ends the program: a signal in the middle of it
// leaves a GIF that decodes whole, with every frame finished before the end.
// SIGTERM, SIGINT and SIGHUP close the game as its window's close button does,
// so it shuts down in order and exits with 0; SIGKILL leaves it no say.
#include "game/game.h"
#include "platform_test.h"
#include "test_support.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr float frameTime = 1.0f / 60.0f;
constexpr int recordPass = 1;   // Left Ctrl+F12
constexpr int passLimit = 300;
const char *const signalVariable = "VORLINGO_TEST_SIGNAL";
const char *const frameVariable = "VORLINGO_TEST_SIGNAL_FRAME";

// The whole game, recording from the title screen until it raises the signal
// the environment names in the frame it names. Only the cases below run it, in
// a process of their own and a scratch working directory.
TEST(RecordingEndChild, RecordsUntilTheSignal)
{
    const char *signalNumber = std::getenv(signalVariable);
    const char *frameNumber = std::getenv(frameVariable);
    if (!signalNumber || !frameNumber) GTEST_SKIP() << "started by RecordingEnds.* in a process of its own";
    const int signal = std::atoi(signalNumber), signalFrame = std::atoi(frameNumber);
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyDriver([](int pass, std::vector<int> &keys) {
        if (pass == recordPass) keys = {KEY_LEFT_CONTROL, KEY_F12};
        return pass < passLimit;
    });
    pt::SetFrameHook([signal, signalFrame](int frame) {
        if (frame == signalFrame) std::raise(signal);
    });
    Game game;
    EXPECT_EQ(PlayGame(game), 0);
    pt::Reset();
}

struct EndCase {
    const char *name;
    int signal;
    int frame;   // the frame the signal comes in
    int finishedFrames;   // GIF frames whose encoding was done by then
    int status;   // the exit code; -1: killed
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }

class RecordingEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(RecordingEnds, LeaveAGifThatDecodesWhole)
{
    test::ScratchDir scratch;
    fs::create_directory_symlink(test::SourceDir() / "assets", "assets");
    const EndCase &c = GetParam();
    const test::ChildResult run =
        test::Run({test::SelfPath(), "--gtest_filter=RecordingEndChild.RecordsUntilTheSignal"},
                  {std::string(signalVariable) + "=" + std::to_string(c.signal),
                   std::string(frameVariable) + "=" + std::to_string(c.frame)});

    EXPECT_EQ(run.status, c.status) << run.output;
    std::ifstream in("screenrec000.gif", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty()) << run.output;
    EXPECT_EQ(bytes.back(), ';') << "the file ends without the GIF trailer";
    int error = 0;
    GifFileType *gif = DGifOpenFileName("screenrec000.gif", &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_GE(gif->ImageCount, c.finishedFrames);
    DGifCloseFile(gif, &error);
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordingEnds,
                         // Recording frame 0 is the one Left Ctrl+F12 came in. Captures
                         // at recording frames 0, 10, 20 and 30 lie behind frame 36; the
                         // last may still be in progress. The first is written whole at once.
                         ::testing::Values(EndCase{"SIGTERM", SIGTERM, 36, 3, 0}, EndCase{"SIGINT", SIGINT, 36, 3, 0},
                                           EndCase{"SIGHUP", SIGHUP, 36, 3, 0}, EndCase{"SIGKILL", SIGKILL, 36, 3, -1},
                                           EndCase{"SIGKILLAtOnce", SIGKILL, recordPass, 1, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

}   // namespace
