// The program started in a working directory whose sound files are missing or
// broken: it warns once per file, then plays the same scripted run as with its
// sounds, in silence.
#include "crawler/crawler.h"
#include "game/game.h"
#include "game/sounds.h"
#include "obstacles/obstacle_field.h"
#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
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
constexpr int passLimit = 60 * 60;
const char *const files[] = {"jump.wav", "slide.wav", "hit.wav", "start.wav", "score.wav"};

// What one pass left behind: enough to tell two runs apart.
struct Pass {
    GameState state;
    float distance, score, speed;
    Vector3 left, right;
    size_t obstacles;
    bool operator==(const Pass &o) const
    {
        return state == o.state && distance == o.distance && score == o.score && speed == o.speed &&
               left.x == o.left.x && left.y == o.left.y && right.x == o.right.x && right.y == o.right.y &&
               obstacles == o.obstacles;
    }
};

struct Outcome {
    int result = -1;
    std::vector<Pass> passes;
    std::vector<std::string> played;
    int readySounds = 0;
};

// Title, Enter, then both heads jump, slide and steer before the keys go
// quiet and the run ends on a hit; one pass more shows the game-over screen.
Outcome PlayScriptedRun()
{
    Outcome outcome;
    Game game;
    bool over = false;
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyDriver([&over](int pass, std::vector<int> &keys) {
        if (pass == 0) return true;
        if (over || pass > passLimit) return false;
        if (pass == 1) keys = {KEY_ENTER};
        if (pass == 5) keys = {KEY_W, KEY_UP};
        if (pass >= 50 && pass < 60) keys = {KEY_S, KEY_DOWN};
        if (pass >= 10 && pass < 25) keys = {KEY_A, KEY_RIGHT};
        return true;
    });
    pt::SetFrameHook([&](int frame) {
        for (const pt::Event &e : pt::EndTrace())
            if (e.call == pt::Call::PlaySound) outcome.played.push_back(e.text);
        pt::BeginTrace();
        if (frame == 0)
            for (const ::Sound *sound : {&jumpSound, &slideSound, &hitSound, &startSound, &scoreSound})
                outcome.readySounds += IsSoundReady(*sound);
        outcome.passes.push_back({game.state, game.distance, game.score, game.speed, game.crawler->leftHead.position,
                                  game.crawler->rightHead.position, game.obstacleField->obstacles.size()});
        over = game.state == GameState::GameOver;
    });
    pt::BeginTrace();
    // rand() as a fresh launch finds it, though this process has run the program before.
    std::srand(1);
    outcome.result = PlayGame(game);
    pt::EndTrace();
    pt::Reset();
    return outcome;
}

std::string Contents(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FaultCase {
    const char *name;
    // What stands at assets/sounds/<file> instead of the real file; null: no assets folder at all.
    std::string (*content)(const std::string &real);
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

const FaultCase faultCases[] = {
    {"NoAssetsFolder", nullptr},
    {"EmptyFiles", [](const std::string &) { return std::string(); }},
    {"TextFiles", [](const std::string &) { return std::string("not a sound at all\n"); }},
    {"HeaderCutShort", [](const std::string &real) { return real.substr(0, 20); }},
    {"HeaderWithoutSamples", [](const std::string &real) { return real.substr(0, 44); }},
    {"RiffTagOverNoise",
     [](const std::string &real) {
         std::string noise = real.substr(0, 4);
         unsigned state = 12345;
         for (int i = 0; i < 4096; i++)
             noise.push_back(static_cast<char>((state = state * 1103515245u + 12345u) >> 24));
         return noise;
     }},
};

class SoundFiles : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SoundFiles, EachWarnsOnceAndTheRunPlaysTheSameInSilence)
{
    const fs::path sounds = test::SourceDir() / "assets" / "sounds";
    const Outcome heard = PlayScriptedRun();

    Outcome silent;
    std::vector<std::string> log;
    {
        test::ScratchDir scratch;
        if (GetParam().content) {
            fs::create_directories("assets/sounds");
            for (const char *file : files)
                std::ofstream(fs::path("assets/sounds") / file, std::ios::binary)
                    << GetParam().content(Contents(sounds / file));
        }
        test::StdoutCapture capture;
        silent = PlayScriptedRun();
        log = capture.Lines();
    }

    // With its sounds the run is heard: start, jumps, slides, hit.
    EXPECT_EQ(heard.result, 0);
    EXPECT_EQ(heard.readySounds, 5);
    ASSERT_FALSE(heard.played.empty()) << "the run with sounds was not heard: is the working directory the repository?";
    EXPECT_EQ(heard.played.front(), "assets/sounds/start.wav");
    EXPECT_EQ(heard.played.back(), "assets/sounds/hit.wav");
    ASSERT_FALSE(heard.passes.empty());
    EXPECT_EQ(heard.passes.back().state, GameState::GameOver);

    // Without them: one warning per file, in load order, and no other.
    std::vector<std::string> warnings;
    for (const std::string &line : log)
        if (line.rfind("WARNING:", 0) == 0) warnings.push_back(line);
    ASSERT_EQ(warnings.size(), std::size(files)) << ::testing::PrintToString(warnings);
    for (size_t i = 0; i < warnings.size(); i++)
        EXPECT_NE(warnings[i].find(std::string("[assets/sounds/") + files[i] + "]"), std::string::npos) << warnings[i];

    EXPECT_EQ(silent.result, 0);
    EXPECT_EQ(silent.readySounds, 0);
    EXPECT_TRUE(silent.played.empty()) << ::testing::PrintToString(silent.played);
    EXPECT_EQ(silent.passes.size(), heard.passes.size());
    const auto [differs, _] =
        std::mismatch(silent.passes.begin(), silent.passes.end(), heard.passes.begin(), heard.passes.end());
    EXPECT_EQ(differs, silent.passes.end()) << "first differing pass: " << differs - silent.passes.begin();
    std::printf("scripted run: %zu passes, score %.6f, heard %s\n", heard.passes.size(), heard.passes.back().score,
                ::testing::PrintToString(heard.played).c_str());
}

INSTANTIATE_TEST_SUITE_P(Faults, SoundFiles, ::testing::ValuesIn(faultCases),
                         [](const auto &info) { return std::string(info.param.name); });

}   // namespace
