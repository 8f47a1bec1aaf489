// Screenshots and GIF recording, driven through scripted F12 / Left Ctrl+F12
// presses and checked by decoding what was written.
#include "platform_test.h"
#include "raylib.h"
#include "test_support.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives a real window with scripted key presses, then decodes the PNG and GIF files left in a
// scratch working directory and compares their pixels, sizes and delays with what was drawn. Run
// hands a script to the window loop, lets a draw callback paint each pass and returns what was
// printed, which LogLine then searches for the message about a file. RecordingScript fixes the
// passes where a recording starts and stops, so expected frame counts follow from its two numbers.
// Frame and name hooks let a test look at the screen, or disturb the directory, while the loop
// runs. Window and hooks belong to one test: SetUp opens the window, and TearDown closes it and
// then resets the platform state.
constexpr int width = 320, height = 240;
constexpr float frameTime = 1.0f / 60;
const std::vector<int> none;
const std::vector<int> f12{KEY_F12};
const std::vector<int> ctrlF12{KEY_LEFT_CONTROL, KEY_F12};

const auto Distance = test::ColorDistance;

using test::Picture;

// Pictures of different size count as wholly different: a failed read (0 by 0) against a 320 by
// 240 screen gives 76800. Two empty pictures give 0, so callers assert the width and height before
// they trust a zero.
std::size_t DifferingPixels(const Picture &a, const Picture &b)
{
    if (a.width != b.width || a.height != b.height) return std::max(a.pixels.size(), b.pixels.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i++) count += !(a.pixels[i] == b.pixels[i]);
    return count;
}

// Uses libpng's simplified API: the begin call reads the header, the finish call decodes the
// pixels. Either failure returns an empty Picture, which callers notice by its width of 0.
Picture ReadPng(const fs::path &path)
{
    png_image png;
    // libpng requires the struct to be zeroed and its version set before the begin call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    // Chosen between begin and finish, so that libpng converts whatever the file holds to four
    // bytes per pixel. That matches the layout of Color and lets the decoder write straight into
    // the vector.
    png.format = PNG_FORMAT_RGBA;
    Picture picture{int(png.width), int(png.height), std::vector<Color>(std::size_t(png.width) * png.height)};
    // A row stride of 0 means tightly packed rows, which is how the vector was sized.
    if (!png_image_finish_read(&png, nullptr, picture.pixels.data(), 0, nullptr)) return {};
    return picture;
}

// The vectors frames and delays run in parallel. When a frame is rejected, the ones before it stay
// in place while read turns false, so tests check read before anything else.
struct Gif {
    bool read = false;
    int width = 0, height = 0;
    std::vector<Picture> frames;
    std::vector<int> delays;   // centiseconds
    int loops = -1;   // NETSCAPE2.0 repeat count; -1 when the block is missing
};

// The repeat count spans two neighbouring blocks: the 11-byte identifier, then three bytes holding
// 1 and the count, low byte first. Bytes 1, 5, 0 give 5 and bytes 1, 0, 1 give 256. Without a
// match gif.loops is left alone, so the function can be called for several block lists in turn.
void FindLoopBlock(const ExtensionBlock *blocks, int count, Gif &gif)
{
    // Stopping one short keeps blocks[i + 1] in range, and covers an empty list as well.
    for (int i = 0; i + 1 < count; i++)
        if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
            std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[i + 1].ByteCount == 3 &&
            blocks[i + 1].Bytes[0] == 1)
            gif.loops = blocks[i + 1].Bytes[1] | blocks[i + 1].Bytes[2] << 8;
}

// Decodes every frame; each must cover the whole canvas.
Gif ReadGif(const fs::path &path)
{
    Gif out;
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK) {
        out.read = true;
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        // giflib attaches extensions to the image that follows them and keeps only trailing ones
        // on the file itself, so both places are searched.
        FindLoopBlock(gif->ExtensionBlocks, gif->ExtensionBlockCount, out);
        for (int i = 0; i < gif->ImageCount; i++) {
            const SavedImage &image = gif->SavedImages[i];
            const GifImageDesc &desc = image.ImageDesc;
            // A frame's own palette takes precedence over the global one.
            const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            FindLoopBlock(image.ExtensionBlocks, image.ExtensionBlockCount, out);
            // Frames are not composited here: one that covers part of the canvas would need the
            // pixels of its predecessor, so it makes the whole read fail.
            if (!map || desc.Left != 0 || desc.Top != 0 || desc.Width != out.width || desc.Height != out.height) {
                out.read = false;
                break;
            }
            Picture picture{desc.Width, desc.Height, {}};
            for (int p = 0; p < desc.Width * desc.Height; p++) {
                // RasterBits holds one palette index per pixel. Alpha is set to 255 whatever the
                // transparency settings say, so pixels compare directly with opaque colours.
                const GifColorType c = map->Colors[image.RasterBits[p]];
                picture.pixels.push_back(Color{c.Red, c.Green, c.Blue, 255});
            }
            out.frames.push_back(std::move(picture));
            GraphicsControlBlock control{};
            // A frame without a graphics control block gets -1, which keeps delays as long as
            // frames.
            out.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
        }
    }
    // Frees the saved images as well, so it has to come after the pixels are copied, and it runs
    // whether or not the slurp worked.
    DGifCloseFile(gif, &error);
    return out;
}

// A file that is missing reads as "", the same as an empty one.
std::string ReadText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// when the function returns.
void WriteText(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Directory iteration has no defined order; sorting lets tests compare with a literal list.
// Directories and links are listed too.
std::vector<std::string> FilesIn(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The log line of the given level that names `fileName`, or "".
std::string LogLine(const std::string &log, const std::string &level, const std::string &fileName)
{
    for (std::size_t start = 0; start < log.size();) {
        std::size_t end = log.find('\n', start);
        // The last line may lack its newline; it then runs to the end of the log, and the next
        // start lies past the size and ends the loop.
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        // rfind with position 0 matches only at the start of the line, so a level name further
        // along does not count.
        if (line.rfind(level + ": ", 0) == 0 && line.find(fileName) != std::string::npos) return line;
        start = end + 1;
    }
    return "";
}

// A window of its own in a scratch working directory, stepped by a key script.
class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitWindow(width, height, "capture");
        // A fatal failure in SetUp makes gtest skip the test body, so no test draws without a
        // window.
        ASSERT_TRUE(IsWindowReady());
        pt::SetFixedFrameTime(frameTime);
    }
    void TearDown() override
    {
        // Closing can still finish a running recording, so it comes before the reset.
        CloseWindow();
        pt::Reset();
    }

    // One pass per script entry; draw(frame) paints each pass, frame counted from 0.
    static std::string Run(std::vector<std::vector<int>> script, const std::function<void(int)> &draw)
    {
        pt::SetKeyScript(std::move(script));
        return test::StdoutOf([&] {
            // Each pass uses up one script entry, so frame is also the index of the entry whose
            // keys are held.
            for (int frame = 0; !WindowShouldClose(); frame++) {
                BeginDrawing();
                draw(frame);
                EndDrawing();
            }
        });
    }

    // Script: `before` idle passes, Ctrl+F12, `recorded - 1` idle passes, Ctrl+F12, one idle pass.
    static std::vector<std::vector<int>> RecordingScript(int before, int recorded)
    {
        // RecordingScript(1, 185) gives 1 idle entry, Ctrl+F12 at index 1, 184 idle, Ctrl+F12 at
        // index 186 and 1 idle: before + recorded + 2 = 188 in all. Recording frame k is loop pass
        // before + k. Keep recorded at 2 or more: with 1 the two Ctrl+F12 entries would touch and
        // read as one held press.
        std::vector<std::vector<int>> script(before, none);
        script.push_back(ctrlF12);
        script.insert(script.end(), recorded - 1, none);
        script.push_back(ctrlF12);
        script.push_back(none);
        return script;
    }

    // Built before SetUp and destroyed after TearDown, so files written while the window closes
    // still land in it.
    test::ScratchDir scratch;
};

// A marker that moves with the frame, so a picture tells which frame it shows.
void DrawMarked(int frame)
{
    ClearBackground(SKYBLUE);
    // The marker covers x from 20 + 30 * frame to 43 + 30 * frame, so positions of neighbouring
    // frames do not overlap.
    DrawRectangle(20 + 30 * frame, 40, 24, 16, ORANGE);
    DrawRectangle(0, 100, width, 20, DARKGREEN);
}

// ---- Screenshots --------------------------------------------------------------------

TEST_F(Capture, F12SavesNumberedPngsOfTheFrameShown)
{
    std::vector<Picture> shown(5);
    pt::SetFrameHook([&](int frame) { shown[frame] = test::Screenshot(); });
    const std::string log = Run({none, f12, none, f12, none}, DrawMarked);

    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"screenshot000.png", "screenshot001.png"}));
    // The second value is the script index of the F12 press, and so the pass whose picture must be
    // in the file.
    const std::pair<const char *, int> taken[] = {{"screenshot000.png", 1}, {"screenshot001.png", 3}};
    for (const auto &[name, frame] : taken) {
        SCOPED_TRACE(name);
        const Picture png = ReadPng(name);
        ASSERT_EQ(png.width, width);
        ASSERT_EQ(png.height, height);
        EXPECT_EQ(DifferingPixels(png, shown[frame]), 0u);
        // For frame 1 this is x = 60, inside the marker at 50 to 73; for frame 3 it is 120, inside
        // 110 to 133. A picture of the pass before or after would show sky there.
        EXPECT_EQ(png.At(30 + 30 * frame, 48), (ORANGE));
        EXPECT_EQ(png.At(5, 5), (SKYBLUE));
        EXPECT_EQ(png.At(5, 110), (DARKGREEN));
        EXPECT_NE(LogLine(log, "INFO", name), "") << log;
    }
}

// Only the first of the three passes is a press; the others find the key already down.
TEST_F(Capture, F12HeldDownSavesOnce)
{
    Run({f12, f12, f12, none}, DrawMarked);
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"screenshot000.png"});
}

// The name doubles as the gtest suffix, so it may hold only letters, digits and underscores. The
// files in existing are created before F12 is pressed.
struct NumberingCase {
    const char *name;
    std::vector<std::string> existing;
    const char *expected;
};

// gtest finds PrintTo by argument-dependent lookup and uses it to show the parameter; the other
// case types have one for the same reason.
void PrintTo(const NumberingCase &c, std::ostream *out) { *out << c.name; }

class ScreenshotNumbering : public Capture, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(ScreenshotNumbering, TakesTheNextFreeNumberAndLeavesOthersAlone)
{
    const NumberingCase &c = GetParam();
    // Each file holds its own name, so an overwritten or swapped file shows up in the check below.
    for (const std::string &name : c.existing) WriteText(name, "keep " + name);
    Run({f12, none}, DrawMarked);

    const Picture png = ReadPng(c.expected);
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    for (const std::string &name : c.existing) EXPECT_EQ(ReadText(name), "keep " + name);
    EXPECT_EQ(FilesIn(scratch.path()).size(), c.existing.size() + 1);
}

// OnlySecond shows that a gap is filled: with 001 taken, the shot goes to 000, not 002.
// OtherSeries shows that recordings do not use up screenshot numbers.
INSTANTIATE_TEST_SUITE_P(
    Existing, ScreenshotNumbering,
    ::testing::Values(NumberingCase{"None", {}, "screenshot000.png"},
                      NumberingCase{"First", {"screenshot000.png"}, "screenshot001.png"},
                      NumberingCase{"FirstTwo", {"screenshot000.png", "screenshot001.png"}, "screenshot002.png"},
                      NumberingCase{"OnlySecond", {"screenshot001.png"}, "screenshot000.png"},
                      NumberingCase{"OtherSeries", {"screenrec000.gif"}, "screenshot000.png"}),
    [](const auto &info) { return std::string(info.param.name); });

// Any entry of that name counts as taken, not just a regular file.
TEST_F(Capture, F12SkipsANameTakenByADirectory)
{
    fs::create_directory("screenshot000.png");
    Run({f12, none}, DrawMarked);
    EXPECT_TRUE(fs::is_directory("screenshot000.png"));
    EXPECT_EQ(ReadPng("screenshot001.png").width, width);
}

TEST_F(Capture, TakeScreenshotWritesThePlainFileNameInTheWorkingDirectory)
{
    // What reaches the disk is the base name, whatever directory the caller named.
    const std::pair<const char *, const char *> cases[] = {
        {"shot.png", "shot.png"},
        {"nested/dir/inner.png", "inner.png"},
        {"/tmp/absolute.png", "absolute.png"},
        {"../up.png", "up.png"},
    };
    for (const auto &[given, written] : cases) {
        SCOPED_TRACE(given);
        Picture drawn;
        const std::string log = test::StdoutOf([&] {
            BeginDrawing();
            ClearBackground(BEIGE);
            DrawRectangle(50, 60, 40, 30, DARKBLUE);
            // Taken mid-frame: what was drawn so far must be in it.
            TakeScreenshot(given);
            // Read back before EndDrawing, so it holds the same half-finished frame the file
            // should show.
            drawn = test::Screenshot();
            EndDrawing();
        });
        const Picture png = ReadPng(written);
        ASSERT_EQ(png.width, width);
        ASSERT_EQ(png.height, height);
        EXPECT_EQ(DifferingPixels(png, drawn), 0u);
        EXPECT_EQ(png.At(60, 70), (DARKBLUE));
        EXPECT_EQ(png.At(10, 10), (BEIGE));
        EXPECT_NE(LogLine(log, "INFO", written), "") << log;
    }
    // The directory part is dropped, not created.
    EXPECT_FALSE(fs::exists("nested"));
}

TEST_F(Capture, TakeScreenshotNeverOverwrites)
{
    // A name given by the caller is not numbered on as F12's are: when it is taken, the call warns
    // and writes nothing.
    WriteText("shot.png", "mine");
    const std::string log = test::StdoutOf([] {
        BeginDrawing();
        ClearBackground(BEIGE);
        TakeScreenshot("shot.png");
        EndDrawing();
    });
    EXPECT_EQ(ReadText("shot.png"), "mine");
    EXPECT_NE(LogLine(log, "WARNING", "shot.png"), "") << log;
    EXPECT_EQ(LogLine(log, "INFO", "shot.png"), "") << log;
}

// Writes past `bytes` fail while it lives, as on a full disk, instead of the
// signal that would end the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The limit and the signal handler belong to the whole process, so both are saved here and
        // put back by the destructor.
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // Only the soft limit is lowered. An unprivileged process could not raise the hard limit
        // again afterwards.
        limit.rlim_cur = bytes;
        // With SIGXFSZ ignored, a write past the limit returns an error. The signal is silenced
        // before the limit drops, and the destructor lifts the limit before it restores the
        // handler, so at no point can an oversized write kill the process.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    // A copy would restore the saved settings a second time, perhaps while another limit is in
    // force.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
};

TEST_F(Capture, F12ThatCannotBeWrittenLeavesNoFile)
{
    // Random colours compress badly, so the write fails inside the encoder, well
    // before the last buffered bytes go out.
    SetRandomSeed(5);
    // One colour per 4 by 4 block: 320 * 240 / 16 = 4800 blocks. Three random bytes each make
    // about 14 KB that hardly compresses, well over the 4096 allowed.
    std::vector<Color> blocks;
    for (int i = 0; i < width * height / 16; i++)
        blocks.push_back(Color{static_cast<unsigned char>(GetRandomValue(0, 255)),
                               static_cast<unsigned char>(GetRandomValue(0, 255)),
                               static_cast<unsigned char>(GetRandomValue(0, 255)), 255});
    std::string log;
    {
        // The inner scope ends the limit before the checks run; log is declared outside so that it
        // outlives the scope.
        const FileSizeLimit limit(4096);   // room for the log, not for the picture
        log = Run({f12, none}, [&](int) {
            // Blocks fill rows of 80: number 81 lands in column 1 of row 1, at x = 4, y = 4.
            for (int i = 0; i < int(blocks.size()); i++)
                DrawRectangle(i % (width / 4) * 4, i / (width / 4) * 4, 4, 4, blocks[i]);
        });
    }
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{}) << log;
    EXPECT_NE(LogLine(log, "WARNING", "screenshot000.png"), "") << log;
    EXPECT_EQ(LogLine(log, "INFO", "screenshot000.png"), "") << log;
}

TEST_F(Capture, TakeScreenshotWithoutAFileNameWritesNothing)
{
    // Empty, a directory with no base name, and null: none of the three leaves a name to write to,
    // and each must warn.
    for (const char *given : {"", "dir/", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(given ? given : "null");
        const std::string log = test::StdoutOf([&] { TakeScreenshot(given); });
        EXPECT_TRUE(FilesIn(scratch.path()).empty());
        EXPECT_NE(log.find("WARNING: "), std::string::npos) << log;
    }
}

// A link swapped in at the name after it was reserved: the capture still goes
// into the file it created, and the link's target is left as it was.
enum class Taken { ByF12, ByTakeScreenshot, ByRecording };

// For TakeScreenshot, file is the name passed in; for the other two it is the first free number in
// an empty directory.
struct PlantedLinkCase {
    const char *name;
    Taken by;
    const char *file;
};

void PrintTo(const PlantedLinkCase &c, std::ostream *out) { *out << c.name; }

class PlantedLink : public Capture, public ::testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(PlantedLink, LeavesTheLinksTargetUntouched)
{
    const PlantedLinkCase &c = GetParam();
    WriteText("target.txt", "keep me");
    std::vector<std::string> reserved;
    // Runs once the name is reserved. It removes the new file and puts a link to target.txt in its
    // place, so anything that opened the name again would write into the target.
    pt::SetCaptureNameHook([&](const char *fileName) {
        reserved.push_back(fileName);
        fs::remove(fileName);
        fs::create_symlink("target.txt", fileName);
    });
    switch (c.by) {
    case Taken::ByF12: Run({f12, none}, DrawMarked); break;
    case Taken::ByTakeScreenshot:
        test::StdoutOf([&] {
            BeginDrawing();
            DrawMarked(0);
            TakeScreenshot(c.file);
            EndDrawing();
        });
        break;
    case Taken::ByRecording: Run(RecordingScript(0, 25), DrawMarked); break;
    }

    // The name is reserved once per capture, even for the recording, which takes three pictures in
    // its 25 frames.
    EXPECT_EQ(reserved, std::vector<std::string>{c.file});
    // Comparing inside EXPECT_TRUE keeps a failure from printing a whole image as text.
    EXPECT_TRUE(ReadText("target.txt") == "keep me") << "the capture was written through the link";
    EXPECT_TRUE(fs::is_symlink(c.file));
}

INSTANTIATE_TEST_SUITE_P(Captures, PlantedLink,
                         ::testing::Values(PlantedLinkCase{"F12", Taken::ByF12, "screenshot000.png"},
                                           PlantedLinkCase{"TakeScreenshot", Taken::ByTakeScreenshot, "shot.png"},
                                           PlantedLinkCase{"Recording", Taken::ByRecording, "screenrec000.gif"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Uses plain TEST, not the fixture, so no window is opened and the scratch directory has to be
// made here.
TEST(CaptureWithoutWindow, TakeScreenshotWritesNothing)
{
    test::ScratchDir scratch;
    const std::string log = test::StdoutOf([] { TakeScreenshot("shot.png"); });
    EXPECT_TRUE(FilesIn(scratch.path()).empty());
    EXPECT_NE(log.find("WARNING: "), std::string::npos) << log;
}

// ---- Recording ----------------------------------------------------------------------------

// Recording frame k paints a rectangle whose red channel is k, on flat colours
// few enough to come through quantisation exactly.
void DrawNumbered(int k)
{
    ClearBackground(SKYBLUE);
    // The cast keeps k exact from 0 to 255; beyond that it wraps.
    DrawRectangle(100, 50, 80, 60, Color{(unsigned char)k, 120, 40, 255});
    DrawRectangle(0, 150, width, 30, RAYWHITE);
}

TEST_F(Capture, RecordingKeepsEveryTenthFrameAndLoops)
{
    constexpr int recorded = 185;   // a little over three seconds
    // The recording starts in pass 1, so frame - 1 is the recording frame. Pass 0 draws with -1,
    // which wraps to 255, but it comes before the recording.
    const std::string log = Run(RecordingScript(1, recorded), [](int frame) { DrawNumbered(frame - 1); });

    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"screenrec000.gif"});
    const Gif gif = ReadGif("screenrec000.gif");
    ASSERT_TRUE(gif.read);
    EXPECT_EQ(gif.width, width);
    EXPECT_EQ(gif.height, height);
    // A repeat count of 0 means loop forever.
    EXPECT_EQ(gif.loops, 0);
    // Frames 0, 10, ... 180 are captured: (185 + 9) / 10 = 19, the division rounded up.
    ASSERT_EQ(gif.frames.size(), std::size_t((recorded + 9) / 10));
    for (std::size_t j = 0; j < gif.frames.size(); j++) {
        SCOPED_TRACE("GIF frame " + std::to_string(j));
        const Picture &frame = gif.frames[j];
        EXPECT_EQ(frame.At(140, 80), (Color{(unsigned char)(10 * j), 120, 40, 255}));
        EXPECT_EQ(frame.At(5, 5), (SKYBLUE));
        EXPECT_EQ(frame.At(5, 160), (RAYWHITE));
        // The label was on screen in frame 0's block, never in the file.
        EXPECT_EQ(frame.At(30, height - 20), (SKYBLUE));
    }
    EXPECT_NE(LogLine(log, "INFO", "screenrec000.gif"), "") << log;
}

struct DelayCase {
    const char *name;
    float frameTime;
    int recorded;   // frames from the start of the recording to its end
};

void PrintTo(const DelayCase &c, std::ostream *out) { *out << c.name; }

class RecordingDelays : public Capture, public ::testing::WithParamInterface<DelayCase> {};

// Each GIF frame lasts until the next capture, the last until the recording
// ends, to the hundredth; the rounding is carried over, so the whole GIF plays
// as long as the recording took.
TEST_P(RecordingDelays, AddUpToTheRecordedTime)
{
    const DelayCase &c = GetParam();
    // Replaces the frame time that SetUp chose.
    pt::SetFixedFrameTime(c.frameTime);
    Run(RecordingScript(1, c.recorded), DrawNumbered);

    const Gif gif = ReadGif("screenrec000.gif");
    ASSERT_TRUE(gif.read);
    const int frames = (c.recorded + 9) / 10;
    ASSERT_EQ(gif.delays.size(), std::size_t(frames));
    int sum = 0;
    for (int j = 0; j < frames; j++) {
        // Passes this GIF frame stands for, in hundredths of a second. At 60 fps a full one is 10
        // passes or 16.67; the last of 185 has 185 - 180 = 5 passes left, or 8.33.
        const double shown = std::min(10, c.recorded - 10 * j) * c.frameTime * 100;
        EXPECT_NEAR(gif.delays[j], shown, 1.0) << "GIF frame " << j;
        sum += gif.delays[j];
    }
    // The total is 308.33 for 185 passes at 60 fps. Rounding every delay by itself would give 18 *
    // 17 + 8 = 314 and fail here, though each delay alone would pass the check above.
    EXPECT_NEAR(sum, c.recorded * c.frameTime * 100, 0.5);
}

// The 61 passes at 30 fps leave a last GIF frame of a single pass; 0.05 s makes each full delay
// exactly 50; OneGifFrame stops before a second capture is due.
INSTANTIATE_TEST_SUITE_P(FrameTimes, RecordingDelays,
                         ::testing::Values(DelayCase{"At60Fps", 1.0f / 60, 185}, DelayCase{"At30Fps", 1.0f / 30, 61},
                                           DelayCase{"At144Fps", 1.0f / 144, 95},
                                           DelayCase{"WholeHundredths", 0.05f, 40},
                                           DelayCase{"OneGifFrame", 1.0f / 60, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Capture, ImageMagickReadsTheRecording)
{
    if (!fs::exists("/usr/bin/identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
    Run(RecordingScript(0, 42), DrawNumbered);

    // Standard error is merged in, so a warning from identify also spoils the comparison below.
    std::FILE *out = popen("/usr/bin/identify -format '%m %w %h\\n' screenrec000.gif 2>&1", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += char(c);
    EXPECT_EQ(pclose(out), 0) << text;
    std::string expected;
    // identify prints one line per frame, and 42 passes are captured at 0, 10, 20, 30 and 40.
    for (int i = 0; i < 5; i++) expected += "GIF 320 240\n";
    EXPECT_EQ(text, expected);
}

bool LabelTextShown(const Picture &picture)
{
    // Looks for one pure RED pixel in the ten rows from y = 215. DrawNumbered leaves plain sky
    // there, so such a pixel can only come from the label.
    for (int y = height - 25; y < height - 15; y++)
        for (int x = 50; x < 50 + MeasureText("GIF RECORDING", 10); x++)
            if (picture.At(x, y) == RED) return true;
    return false;
}

TEST_F(Capture, LabelBlinksInBlocksOfFifteenFramesWhileRecording)
{
    constexpr int start = 2, recorded = 71;
    std::vector<std::vector<int>> script = RecordingScript(start, recorded);
    // The idle tail reaches recording frame 92. Frames 90 to 92 fall in an even block, so a label
    // that went on blinking after the stop would be noticed.
    script.insert(script.end(), 20, none);
    // Recording frame 35 lies in block 35 / 15 = 2, an even one, so the label is on screen. F12
    // without Ctrl must not stop the recording.
    script[start + 35] = f12;   // a screenshot while the label is shown
    std::vector<int> circle, text, expected;
    pt::SetFrameHook([&](int frame) {
        const Picture picture = test::Screenshot();
        const int k = frame - start;
        // Shown for k of 0 to 14, 30 to 44 and 60 to 70. Frame 71 would still be in an even block,
        // so there only the recorded bound turns the label off.
        expected.push_back(k >= 0 && k < recorded && (k / 15) % 2 == 0);
        circle.push_back(picture.At(30, height - 20) == MAROON);
        text.push_back(LabelTextShown(picture));
    });
    Run(script, DrawNumbered);

    EXPECT_EQ(circle, expected);
    EXPECT_EQ(text, expected);
    const Picture shot = ReadPng("screenshot000.png");
    ASSERT_EQ(shot.width, width);
    // Screenshots include the label, while the GIF frames leave it out.
    EXPECT_EQ(shot.At(30, height - 20), (MAROON));
    EXPECT_TRUE(LabelTextShown(shot));
}

TEST_F(Capture, RecordingNeverOverwritesAndNumbersOn)
{
    WriteText("screenrec000.gif", "mine");
    // Two recordings in one run: 12 frames give captures at 0 and 10, and 25 give captures at 0,
    // 10 and 20. Number 000 is taken, so they become 001 and 002.
    std::vector<std::vector<int>> script = RecordingScript(0, 12);
    const std::vector<std::vector<int>> second = RecordingScript(3, 25);
    script.insert(script.end(), second.begin(), second.end());
    const std::string log = Run(script, DrawNumbered);

    EXPECT_EQ(ReadText("screenrec000.gif"), "mine");
    const std::pair<const char *, std::size_t> written[] = {{"screenrec001.gif", 2}, {"screenrec002.gif", 3}};
    for (const auto &[name, frames] : written) {
        SCOPED_TRACE(name);
        const Gif gif = ReadGif(name);
        ASSERT_TRUE(gif.read);
        EXPECT_EQ(gif.frames.size(), frames);
        EXPECT_NE(LogLine(log, "INFO", name), "") << log;
    }
}

TEST_F(Capture, CloseWindowFinishesARunningRecording)
{
    // There is no second Ctrl+F12, so the recording is still running after its 25 passes when the
    // script ends.
    std::vector<std::vector<int>> script{ctrlF12};
    script.insert(script.end(), 24, none);
    Run(script, DrawNumbered);
    // Closed here to catch what it logs. TearDown closes again, so a second CloseWindow has to be
    // harmless.
    const std::string log = test::StdoutOf(CloseWindow);

    const Gif gif = ReadGif("screenrec000.gif");
    ASSERT_TRUE(gif.read);
    EXPECT_EQ(gif.frames.size(), 3u);
    EXPECT_NE(LogLine(log, "INFO", "screenrec000.gif"), "") << log;
}

// Sky over a speckled field of greens with white text on it: far more colours
// than a GIF frame holds.
void DrawBusyScene()
{
    ClearBackground(SKYBLUE);
    // Seeding on every call makes each pass paint the same field. It has 80 by 35 = 2800 blocks,
    // against at most 256 colours in a GIF frame.
    SetRandomSeed(7);
    for (int y = 100; y < height; y += 4)
        for (int x = 0; x < width; x += 4)
            DrawRectangle(x, y, 4, 4,
                          Color{(unsigned char)GetRandomValue(20, 90), (unsigned char)GetRandomValue(110, 210),
                                (unsigned char)GetRandomValue(20, 70), 255});
    DrawText("SCORE 1234", 20, 20, 20, WHITE);
    DrawRectangle(200, 20, 60, 40, GOLD);
}

TEST_F(Capture, QuantisationKeepsFlatColoursAndTheFieldClose)
{
    Picture drawn;
    pt::SetFrameHook([&](int frame) {
        // Only pass 0 is kept, since that is the one recorded.
        if (frame == 0) drawn = test::Screenshot();
    });
    Run({ctrlF12, none, ctrlF12, none}, [](int) { DrawBusyScene(); });

    const Gif gif = ReadGif("screenrec000.gif");
    ASSERT_TRUE(gif.read);
    ASSERT_EQ(gif.frames.size(), 1u);
    const Picture &frame = gif.frames[0];
    // Two points of sky, the second just above the field, and one inside the gold rectangle.
    const std::pair<int, int> flat[] = {{5, 5}, {300, 90}, {230, 40}};
    for (const auto &[x, y] : flat) EXPECT_LE(Distance(frame.At(x, y), drawn.At(x, y)), 1) << x << ", " << y;

    // The label covers the bottom rows of what was drawn; compare above it.
    long total = 0, worst = 0, count = 0;
    // Compares rows 100 to 209, the field alone. Flat sky would pull the average down and hide a
    // poor match.
    for (int y = 100; y < height - 30; y++)
        for (int x = 0; x < width; x++) {
            const int d = Distance(frame.At(x, y), drawn.At(x, y));
            total += d;
            worst = std::max<long>(worst, d);
            count++;
        }
    EXPECT_LE(double(total) / count, 8.0);
    EXPECT_LE(worst, 24);
    // Text covers few pixels, so a palette picked by area alone could lose its white; every pure
    // white pixel has to survive within a distance of 1.
    long white = 0, whiteKept = 0;
    for (int y = 20; y < 40; y++)
        for (int x = 20; x < 20 + MeasureText("SCORE 1234", 20); x++)
            if (drawn.At(x, y) == WHITE) {
                white++;
                whiteKept += Distance(frame.At(x, y), WHITE) <= 1;
            }
    // With no white pixels at all the next check would pass without testing anything.
    EXPECT_GT(white, 0);
    EXPECT_EQ(whiteKept, white);
}

TEST_F(Capture, FramesAllocateNothingUnlessACaptureIsTaken)
{
    auto pass = [] {
        BeginDrawing();
        DrawMarked(1);
        EndDrawing();
    };
    // Warm-up: the GL driver builds its programs on first use.
    for (int i = 0; i < 5; i++) pass();
    std::size_t before = test::AllocationCount();
    for (int i = 0; i < 20; i++) pass();
    std::size_t after = test::AllocationCount();
    EXPECT_EQ(after, before) << "while idle";

    test::StdoutOf([&] {
        // Held for one pass only, so the recording starts and is not toggled again.
        pt::SetKeysDown(ctrlF12);
        pass();   // recording frame 0, captured
        pt::SetKeysDown({});
        pass();
        // Counted inside the lambda, so what StdoutOf allocates for itself stays out of the
        // difference.
        before = test::AllocationCount();
        // These are recording frames 2 to 9; frame 10 would be the next capture, where allocating
        // is allowed.
        for (int i = 2; i < 10; i++) pass();
        after = test::AllocationCount();
    });
    EXPECT_EQ(after, before) << "between captured frames";
}

}   // namespace
