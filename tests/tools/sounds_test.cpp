// The committed sound effects: the sound tool's own output, byte for byte, and
// files the game can load and play without clicks.
#include "raylib.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Effect {
    const char *name;
    double maxSeconds;
};

const Effect effects[] = {{"jump", 0.5}, {"slide", 0.5}, {"hit", 0.5}, {"start", 1.0}, {"score", 0.5}};

std::filesystem::path Committed(const Effect &effect)
{
    return test::SourceDir() / "assets/sounds" / (std::string(effect.name) + ".wav");
}

std::string Bytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int RunTool(const std::string &arguments)
{
    return std::system((std::string(VORLINGO_MAKE_SOUNDS) + " " + arguments + " >/dev/null 2>&1").c_str());
}

TEST(Sounds, CommittedFilesAreWhatTheToolMakes)
{
    test::ScratchDir scratch;
    ASSERT_EQ(RunTool(scratch.path().string()), 0);
    for (const Effect &effect : effects) {
        SCOPED_TRACE(effect.name);
        std::string made = Bytes(scratch.path() / (std::string(effect.name) + ".wav"));
        std::string committed = Bytes(Committed(effect));
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(made == committed) << "rerun tools/make_sounds to refresh assets/sounds/";
    }
}

TEST(Sounds, ToolFailsOnADirectoryItCannotWrite)
{
    test::ScratchDir scratch;
    EXPECT_NE(RunTool((scratch.path() / "no/such/dir").string()), 0);
}

// 16-bit mono at 44.1 kHz, short, audible, unclipped, and starting and ending
// near silence so nothing clicks.
TEST(Sounds, EachEffectIsShortCleanAndLoads)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    InitAudioDevice();
    for (const Effect &effect : effects) {
        SCOPED_TRACE(effect.name);
        std::string path = Committed(effect).string();
        SF_INFO info{};
        SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<short> samples(static_cast<size_t>(info.frames));
        samples.resize(static_cast<size_t>(sf_readf_short(file, samples.data(), info.frames)));
        sf_close(file);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.samplerate, 44100);
        ASSERT_EQ(samples.size(), static_cast<size_t>(info.frames));
        EXPECT_LT(samples.size(), effect.maxSeconds * 44100);

        auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        int peak = std::max(-*low, static_cast<int>(*high));
        EXPECT_GT(peak, 32767 / 4) << "loud enough to hear";
        EXPECT_LT(peak, 32767) << "never clipped";
        EXPECT_LT(std::abs(samples.front()), 100);
        EXPECT_LT(std::abs(samples.back()), 100);

        Sound sound = LoadSound(path.c_str());
        EXPECT_TRUE(IsSoundReady(sound));
        EXPECT_EQ(sound.frameCount, samples.size());
        PlaySound(sound);
        EXPECT_TRUE(IsSoundPlaying(sound));
        UnloadSound(sound);
    }
    CloseAudioDevice();
}

}   // namespace
