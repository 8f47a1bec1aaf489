// The committed sound effects: what the sound tool makes, to the ear, and files
// the game can load and play without clicks.
#include "raylib.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

struct Samples {
    SF_INFO info{};
    std::vector<short> samples;
};

Samples Read(const std::filesystem::path &path)
{
    Samples read;
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &read.info);
    if (!file) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return read;
    }
    read.samples.resize(static_cast<size_t>(read.info.frames * read.info.channels));
    read.samples.resize(static_cast<size_t>(sf_read_short(file, read.samples.data(), sf_count_t(read.samples.size()))));
    sf_close(file);
    return read;
}

int RunTool(const std::string &arguments)
{
    return std::system((std::string(VORLINGO_MAKE_SOUNDS) + " " + arguments + " >/dev/null 2>&1").c_str());
}

// The tool's floating-point synthesis may round a sample the other way under
// another maths library, so the committed files are compared with its output
// as a listener would: the same format and length, and every sample within a
// thousandth of full scale (60 dB down), far below anything heard, and far
// below what a changed pitch, length, envelope or level of an effect makes.
TEST(Sounds, CommittedFilesSoundAsTheToolMakesThem)
{
    constexpr int tolerance = 32768 / 1000;
    test::ScratchDir scratch;
    ASSERT_EQ(RunTool(scratch.path().string()), 0);
    for (const Effect &effect : effects) {
        SCOPED_TRACE(effect.name);
        const Samples made = Read(scratch.path() / (std::string(effect.name) + ".wav"));
        const Samples committed = Read(Committed(effect));
        ASSERT_FALSE(made.samples.empty());
        EXPECT_EQ(made.info.format, committed.info.format);
        EXPECT_EQ(made.info.channels, committed.info.channels);
        EXPECT_EQ(made.info.samplerate, committed.info.samplerate);
        ASSERT_EQ(made.samples.size(), committed.samples.size()) << "rerun tools/make_sounds to refresh assets/sounds/";
        int worst = 0;
        for (size_t i = 0; i < made.samples.size(); i++)
            worst = std::max(worst, std::abs(made.samples[i] - committed.samples[i]));
        EXPECT_LE(worst, tolerance) << "rerun tools/make_sounds to refresh assets/sounds/";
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
        const auto [info, samples] = Read(path);
        ASSERT_FALSE(samples.empty());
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
