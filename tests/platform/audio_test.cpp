// Sound: the device's lifetime, decoding files of every common layout and the
// WAV, Ogg Vorbis and FLAC tones the page plays too, refusing broken ones, one
// voice per sound, mixing, and the trace of what played.
#include "internal.h"
#include "platform_test.h"
#include "raylib.h"
#include "test_support.h"
#include "wav_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace test::wav;

constexpr double pi = 3.14159265358979323846;

std::function<double(double)> Sine(double freq, double amplitude)
{
    return [=](double t) { return amplitude * std::sin(2 * pi * freq * t); };
}

void WriteFile(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ToneFile(const std::string &path, double freq, double seconds)
{
    WriteFile(path, File({}, static_cast<int>(seconds * 44100), Sine(freq, 0.3)));
    return path;
}

// A log line of `level` ("WARNING", "INFO") that mentions `text`.
bool Logged(const std::string &log, const std::string &level, const std::string &text)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(level + ": ", 0) == 0 && line.find(text) != std::string::npos) return true;
    return false;
}

bool IsEmpty(const Sound &s)
{
    return !s.stream.buffer && !s.stream.processor && s.stream.sampleRate == 0 && s.stream.sampleSize == 0 &&
           s.stream.channels == 0 && s.frameCount == 0;
}

// Polls until the sound has ended; the generous limit only stops a hung test.
bool WaitUntilQuiet(const std::vector<Sound> &sounds)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        bool playing = false;
        for (const Sound &s : sounds) playing = playing || IsSoundPlaying(s);
        if (!playing) return true;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// OpenAL Soft settles its configuration at first use, once per process. The
// test runner gives every case a process of its own; when several share one,
// only the first may choose an output other than the null one.
int casesInThisProcess;

// Every case works in a scratch directory on OpenAL Soft's null output, so no
// sound card is involved even outside the test runner.
class Audio : public ::testing::Test {
protected:
    void SetUp() override
    {
        casesInThisProcess++;
        setenv("ALSOFT_DRIVERS", "null", 1);
    }
    test::ScratchDir scratch;
};

class OwnOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (casesInThisProcess++ > 0) GTEST_SKIP() << "chooses its own audio output: run it in a process of its own";
    }
    test::ScratchDir scratch;
};

TEST_F(Audio, DeviceOpensOnceAndCloses)
{
    std::string log = test::StdoutOf([] { InitAudioDevice(); });
    ASSERT_TRUE(IsAudioDeviceReady());
    EXPECT_TRUE(Logged(log, "INFO", "OpenAL Soft")) << log;

    log = test::StdoutOf([] { InitAudioDevice(); });
    EXPECT_TRUE(Logged(log, "WARNING", "already open")) << log;
    EXPECT_TRUE(IsAudioDeviceReady());

    CloseAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
    log = test::StdoutOf([] { CloseAudioDevice(); });
    EXPECT_EQ(log, "") << "closing what is closed already is quiet";

    InitAudioDevice();
    EXPECT_TRUE(IsAudioDeviceReady()) << "the device reopens after a close";
    CloseAudioDevice();
}

struct FormatCase {
    const char *file;
    Format format;
};

TEST_F(Audio, DecodesEveryCommonLayout)
{
    const FormatCase cases[] = {
        {"u8_mono_8k.wav", {1, 1, 8000, 8}},       {"s16_mono_44k.wav", {1, 1, 44100, 16}},
        {"s16_stereo_48k.wav", {1, 2, 48000, 16}}, {"s24_mono_96k.wav", {1, 1, 96000, 24}},
        {"s24_stereo_22k.wav", {1, 2, 22050, 24}}, {"s32_stereo_44k.wav", {1, 2, 44100, 32}},
        {"f32_mono_44k.wav", {3, 1, 44100, 32}},   {"f32_stereo_11k.wav", {3, 2, 11025, 32}},
        {"f64_mono_48k.wav", {3, 1, 48000, 64}},
    };
    InitAudioDevice();
    ASSERT_TRUE(IsAudioDeviceReady());
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.file);
        int frames = static_cast<int>(c.format.rate / 10);
        WriteFile(c.file, File(c.format, frames, Sine(440, 0.5)));
        Sound sound{};
        std::string log = test::StdoutOf([&] { sound = LoadSound(c.file); });
        ASSERT_TRUE(IsSoundReady(sound)) << log;
        EXPECT_EQ(sound.frameCount, static_cast<unsigned>(frames));
        EXPECT_EQ(sound.stream.sampleRate, c.format.rate);
        EXPECT_EQ(sound.stream.channels, c.format.channels);
        EXPECT_EQ(sound.stream.sampleSize, 16u);
        EXPECT_TRUE(Logged(log, "INFO", c.file)) << log;
        PlaySound(sound);
        EXPECT_TRUE(IsSoundPlaying(sound));
        UnloadSound(sound);
    }
    CloseAudioDevice();
}

// What every decoder hands over becomes 16-bit PCM the same way.
TEST(Pcm16FromFloat, ScalesClipsAndSilencesNaN)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {0.0f, 0},           {0.5f, 16384},
        {-0.5f, -16384},     {-1.0f, -32768},
        {1.0f, 32767},       {2.0f, 32767},
        {-7.0f, -32768},     {infinity, 32767},
        {-infinity, -32768}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {1.0f / 32768, 1},   {-1.0f / 32768, -1},
        {0.25f / 32768, 0},  {0.75f / 32768, 1},
    };
    for (const auto &c : cases) EXPECT_EQ(rlp::Pcm16FromFloat(c.in), c.out) << c.in;
}

struct BrokenCase {
    const char *file;
    std::optional<std::string> bytes;   // none: the file does not exist
    uintmax_t size = 0;   // when larger, the file is grown to it (sparse, all zero)
};

TEST_F(Audio, BrokenFilesWarnAndGiveAnEmptySound)
{
    const Format mono{};
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 4000; i++) {
        x = x * 1664525u + 1013904223u;
        noise += static_cast<char>(x >> 24);
    }
    const std::string riffOnly = Header(mono, 0).substr(0, 12);
    // A PNG's signature and header chunk, 16 x 16 RGBA.
    const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff\x61";
    const BrokenCase cases[] = {
        {"empty.wav", std::string()},
        {"random.wav", noise},
        {"riff_only.wav", riffOnly},
        {"no_data_chunk.wav", Header(mono, 0).substr(0, 36)},
        {"data_larger_than_file.wav", Header(mono, 1u << 20)},
        {"zero_channels.wav", Header({1, 0, 44100, 16}, 4000) + std::string(4000, '\0')},
        {"three_channels.wav", File({1, 3, 44100, 16}, 1000, Sine(440, 0.5))},
        {"zero_rate.wav", File({1, 1, 0, 16}, 1000, [](double) { return 0.25; })},
        {"absurd_rate.wav", File({1, 1, 50000000, 16}, 1000, Sine(440, 0.5))},
        {"picture.png", std::string(png, sizeof png - 1)},
        {"notes.txt", std::string("These are not the sounds you are looking for.\n")},
        {"missing.wav", std::nullopt},
        {"too_long.wav", Header(mono, 70u << 20), 44 + (70u << 20)},
    };
    InitAudioDevice();
    for (const BrokenCase &c : cases) {
        SCOPED_TRACE(c.file);
        if (c.bytes) WriteFile(c.file, *c.bytes);
        if (c.size) std::filesystem::resize_file(c.file, c.size);
        Sound sound{};
        std::string log = test::StdoutOf([&] { sound = LoadSound(c.file); });
        EXPECT_TRUE(IsEmpty(sound));
        EXPECT_FALSE(IsSoundReady(sound));
        EXPECT_TRUE(Logged(log, "WARNING", c.file)) << log;
        PlaySound(sound);
        EXPECT_FALSE(IsSoundPlaying(sound));
        UnloadSound(sound);
    }
    CloseAudioDevice();
}

struct ChildLoad {
    bool finished = false;   // exited by itself within the limit
    bool empty = false;   // LoadSound gave the empty Sound
    std::string log;
};

// Loads the file in a child process, so a load that blocks fails the case
// instead of hanging the suite: the child is killed once `limit` has passed.
ChildLoad LoadInChild(const std::string &file, std::chrono::milliseconds limit)
{
    ChildLoad result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const Sound sound = LoadSound(file.c_str());
        std::fflush(stdout);
        _exit(IsEmpty(sound) ? 0 : 1);
    }
    close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (!ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) break;
        char chunk[4096];
        const ssize_t got = read(out[0], chunk, sizeof chunk);
        if (got > 0)
            result.log.append(chunk, static_cast<size_t>(got));
        else
            ended = got == 0 || errno != EINTR;
    }
    close(out[0]);
    if (!ended && pid > 0) kill(pid, SIGKILL);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    result.finished = ended && WIFEXITED(status);
    result.empty = result.finished && WEXITSTATUS(status) == 0;
    return result;
}

// Whatever stands at the name, opening it must not wait: a FIFO without a
// writer would hold a plain open forever.
TEST_F(Audio, NonRegularFilesAreRefusedWithoutBlocking)
{
    struct Case {
        const char *file;
        std::function<void(const char *)> make;
    };
    const Case cases[] = {
        {"fifo.wav", [](const char *file) { ASSERT_EQ(mkfifo(file, 0644), 0); }},
        {"folder.wav", [](const char *file) { std::filesystem::create_directory(file); }},
        {"/dev/zero", [](const char *) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        c.make(c.file);
        const ChildLoad load = LoadInChild(c.file, std::chrono::seconds(1));
        ASSERT_TRUE(load.finished) << "the load blocked";
        EXPECT_TRUE(load.empty);
        std::istringstream lines(load.log);
        int warnings = 0;
        for (std::string line; std::getline(lines, line);) warnings += line.rfind("WARNING: ", 0) == 0;
        EXPECT_EQ(warnings, 1) << load.log;
        EXPECT_TRUE(Logged(load.log, "WARNING", c.file)) << load.log;
    }
}

// A header that promises more than the file holds: what is there loads, and
// nothing past the end is read.
TEST_F(Audio, TruncatedDataLoadsWhatIsThere)
{
    Format mono{};
    std::string held = Samples(mono, 1000, Sine(440, 0.5));
    WriteFile("truncated.wav", Header(mono, 4000 * 2) + held);
    InitAudioDevice();
    Sound sound = LoadSound("truncated.wav");
    ASSERT_TRUE(IsSoundReady(sound));
    EXPECT_EQ(sound.frameCount, 1000u);
    UnloadSound(sound);
    CloseAudioDevice();
}

TEST_F(Audio, PlayingStoppingAndFinishing)
{
    InitAudioDevice();
    ASSERT_TRUE(IsAudioDeviceReady());
    Sound sound = LoadSound(ToneFile("tone.wav", 440, 0.5).c_str());
    ASSERT_TRUE(IsSoundReady(sound));
    EXPECT_FALSE(IsSoundPlaying(sound)) << "loading does not play";

    PlaySound(sound);
    EXPECT_TRUE(IsSoundPlaying(sound));
    StopSound(sound);
    EXPECT_FALSE(IsSoundPlaying(sound));

    SetSoundVolume(sound, 0.5f);
    PlaySound(sound);
    EXPECT_TRUE(IsSoundPlaying(sound)) << "a stopped sound plays again";
    EXPECT_TRUE(WaitUntilQuiet({sound}));
    EXPECT_FALSE(IsSoundPlaying(sound)) << "the sound ends by itself";

    UnloadSound(sound);
    CloseAudioDevice();
}

// Sounds outliving the device, and the empty sound, are left alone.
TEST_F(Audio, CallsOnEmptyOrOrphanedSoundsDoNothing)
{
    InitAudioDevice();
    Sound empty{};
    PlaySound(empty);
    StopSound(empty);
    SetSoundVolume(empty, 0.3f);
    EXPECT_FALSE(IsSoundPlaying(empty));
    UnloadSound(empty);

    Sound orphan = LoadSound(ToneFile("tone.wav", 440, 0.5).c_str());
    PlaySound(orphan);
    CloseAudioDevice();
    EXPECT_FALSE(IsSoundPlaying(orphan));
    PlaySound(orphan);
    StopSound(orphan);
    EXPECT_FALSE(IsSoundPlaying(orphan));
    UnloadSound(orphan);
}

TEST_F(Audio, TraceRecordsWhatPlaysAndStopsByFileName)
{
    InitAudioDevice();
    std::string jump = (test::SourceDir() / "assets/sounds/jump.wav").string();
    Sound a = LoadSound(jump.c_str());
    Sound b = LoadSound(ToneFile("tone.wav", 440, 0.5).c_str());
    ASSERT_TRUE(IsSoundReady(a));
    ASSERT_TRUE(IsSoundReady(b));

    pt::BeginTrace();
    PlaySound(a);
    PlaySound(b);
    PlaySound(Sound{});
    StopSound(a);
    StopSound(Sound{});
    std::vector<pt::Event> trace = pt::EndTrace();

    struct Expected {
        pt::Call call;
        std::string file;
    };
    const Expected expected[] = {
        {pt::Call::PlaySound, jump}, {pt::Call::PlaySound, "tone.wav"}, {pt::Call::StopSound, jump}};
    ASSERT_EQ(trace.size(), std::size(expected));
    for (size_t i = 0; i < trace.size(); i++) {
        EXPECT_EQ(trace[i].call, expected[i].call) << i;
        EXPECT_EQ(trace[i].text, expected[i].file) << i;
    }
    UnloadSound(a);
    UnloadSound(b);
    CloseAudioDevice();
}

// A backend that does not exist stands for a machine without sound: the game
// runs on in silence and its sounds still show in the trace.
using NoDevice = OwnOutput;

TEST_F(NoDevice, EverythingIsSilent)
{
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    std::string log = test::StdoutOf([] { InitAudioDevice(); });
    EXPECT_FALSE(IsAudioDeviceReady());
    EXPECT_TRUE(Logged(log, "WARNING", "AUDIO")) << log;

    Sound sound = LoadSound(ToneFile("tone.wav", 440, 0.5).c_str());
    EXPECT_TRUE(IsSoundReady(sound)) << "files still decode";
    EXPECT_EQ(sound.frameCount, 22050u);

    pt::BeginTrace();
    PlaySound(sound);
    EXPECT_FALSE(IsSoundPlaying(sound));
    SetSoundVolume(sound, 0.5f);
    StopSound(sound);
    std::vector<pt::Event> trace = pt::EndTrace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].call, pt::Call::PlaySound);
    EXPECT_EQ(trace[1].call, pt::Call::StopSound);
    EXPECT_EQ(trace[0].text, "tone.wav");

    UnloadSound(sound);
    log = test::StdoutOf([] { CloseAudioDevice(); });
    EXPECT_EQ(log, "") << "closing the device that never opened is quiet";
}

// Output goes to a wave file through OpenAL Soft's own configuration, so what
// was mixed can be read back.
class WaveOutput : public OwnOutput {
protected:
    void SetUp() override
    {
        OwnOutput::SetUp();
        if (IsSkipped()) return;
        std::ofstream(conf) << "drivers=wave\nfrequency=44100\n[wave]\nfile=" << (scratch.path() / "out.wav").string()
                            << "\n";
        unsetenv("ALSOFT_DRIVERS");
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }

    // Closes the device, which completes the file, and returns its mono mix.
    std::vector<float> Output()
    {
        CloseAudioDevice();
        SF_INFO info{};
        SNDFILE *file = sf_open("out.wav", SFM_READ, &info);
        if (!file) return {};
        std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
        sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
        sf_close(file);
        std::vector<float> mono(static_cast<size_t>(got));
        for (size_t i = 0; i < mono.size(); i++)
            for (int c = 0; c < info.channels; c++) mono[i] += frames[i * info.channels + c] / info.channels;
        return mono;
    }

    std::string conf = (scratch.path() / "alsoft.conf").string();
};

struct Burst {
    size_t begin, end;
    float peak;
};

// Stretches of sound separated by at least 20 ms of silence.
std::vector<Burst> Bursts(const std::vector<float> &x)
{
    std::vector<Burst> bursts;
    size_t quiet = 0;
    for (size_t i = 0; i < x.size(); i++) {
        float level = std::fabs(x[i]);
        if (level < 0.01f) {
            quiet++;
            continue;
        }
        if (bursts.empty() || quiet > 882) bursts.push_back({i, i, 0});
        quiet = 0;
        bursts.back().end = i + 1;
        bursts.back().peak = std::max(bursts.back().peak, level);
    }
    return bursts;
}

TEST_F(WaveOutput, PlayingAgainRestartsInsteadOfStacking)
{
    // A steady level: two copies on top of each other would double it.
    WriteFile("level.wav", File({}, 17640, [](double) { return 0.25; }));
    Sound sound = LoadSound("level.wav");
    ASSERT_TRUE(IsSoundReady(sound));

    PlaySound(sound);
    ASSERT_TRUE(WaitUntilQuiet({sound}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PlaySound(sound);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    PlaySound(sound);
    EXPECT_TRUE(IsSoundPlaying(sound));
    ASSERT_TRUE(WaitUntilQuiet({sound}));
    UnloadSound(sound);

    std::vector<Burst> bursts = Bursts(Output());
    ASSERT_GE(bursts.size(), 2u);
    float single = bursts[0].peak;
    EXPECT_GT(single, 0.05f);
    for (size_t i = 1; i < bursts.size(); i++) EXPECT_LT(bursts[i].peak, 1.3f * single) << "burst " << i;
    EXPECT_GT(bursts[1].end - bursts[1].begin, bursts[0].end - bursts[0].begin) << "the restart prolongs the sound";
}

double Power(const std::vector<float> &x, size_t begin, size_t end, double freq)
{
    double c = 2 * std::cos(2 * pi * freq / 44100), s1 = 0, s2 = 0;
    for (size_t i = begin; i < end; i++) {
        double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST_F(WaveOutput, DifferentSoundsMix)
{
    Sound low = LoadSound(ToneFile("low.wav", 440, 0.5).c_str());
    Sound high = LoadSound(ToneFile("high.wav", 1250, 0.5).c_str());
    PlaySound(low);
    PlaySound(high);
    EXPECT_TRUE(IsSoundPlaying(low));
    EXPECT_TRUE(IsSoundPlaying(high));
    ASSERT_TRUE(WaitUntilQuiet({low, high}));
    UnloadSound(low);
    UnloadSound(high);

    std::vector<float> out = Output();
    std::vector<Burst> bursts = Bursts(out);
    ASSERT_EQ(bursts.size(), 1u);
    // The middle of the burst, well inside both tones.
    size_t middle = (bursts[0].begin + bursts[0].end) / 2, half = 4410;
    ASSERT_GT(middle, half);
    double control = Power(out, middle - half, middle + half, 800);
    EXPECT_GT(Power(out, middle - half, middle + half, 440), 100 * control);
    EXPECT_GT(Power(out, middle - half, middle + half, 1250), 100 * control);
}

// The formats the page plays too, from the files the page's tests load: each
// tone is heard whole, at its own pitch, as loud as the plain WAV.
TEST_F(WaveOutput, WavOggVorbisAndFlacLoadAndPlay)
{
    struct Tone {
        const char *file;
        unsigned frames;
        double frequency;
    };
    const Tone tones[] = {{"tone.wav", 8820, 440}, {"tone.ogg", 15435, 660}, {"tone.flac", 24255, 880}};
    for (const Tone &tone : tones) {
        SCOPED_TRACE(tone.file);
        const std::string path = (test::SourceDir() / "tests/fixtures/sounds" / tone.file).string();
        Sound sound = LoadSound(path.c_str());
        ASSERT_TRUE(IsSoundReady(sound));
        EXPECT_EQ(sound.frameCount, tone.frames);
        EXPECT_EQ(sound.stream.sampleRate, 44100u);
        EXPECT_EQ(sound.stream.channels, 1u);
        PlaySound(sound);
        EXPECT_TRUE(IsSoundPlaying(sound));
        ASSERT_TRUE(WaitUntilQuiet({sound}));
        UnloadSound(sound);
        // Silence between them, so each is a burst of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    const std::vector<float> out = Output();
    const std::vector<Burst> bursts = Bursts(out);
    ASSERT_EQ(bursts.size(), std::size(tones));
    const float reference = bursts[0].peak;
    EXPECT_GT(reference, 0.1f);
    for (size_t i = 0; i < bursts.size(); i++) {
        SCOPED_TRACE(tones[i].file);
        const Burst &burst = bursts[i];
        // The ramps at the ends fall below the burst threshold: a few milliseconds at most.
        EXPECT_NEAR(static_cast<double>(burst.end - burst.begin), tones[i].frames, 441.0);
        EXPECT_NEAR(burst.peak, reference, 0.1f * reference);
        for (const Tone &other : tones) {
            if (&other == &tones[i]) continue;
            EXPECT_GT(Power(out, burst.begin, burst.end, tones[i].frequency),
                      100 * Power(out, burst.begin, burst.end, other.frequency))
                << "against " << other.frequency << " Hz";
        }
    }
}

}   // namespace
