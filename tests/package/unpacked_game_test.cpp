// The Debian package as a player gets it: unpacked anywhere and started from
// another, empty folder, the game finds its sounds beside itself, plays, and
// saves its screenshot where it was started. A folder with sounds of its own
// in assets/sounds/, as the repository has, still comes first.
#include "test_support.h"
#include "x11_client.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Unpacks the package with dpkg-deb into one scratch folder, starts the game from a second one and
// steers it with X11 key taps. The run is then judged from outside: exit status, screenshot
// pixels, files left in the start folder and the log. The test parameter decides whether the start
// folder gets its own sounds, and with that which folder the log must name. This list is compared
// with the log by index, so it has to stay in the order the game loads its sounds.
const char *const soundFiles[] = {"jump.wav", "slide.wav", "hit.wav", "start.wav", "score.wav"};

// Whether a screenshot shows the running screen: the score's black text at the top left,
// which the title screen does not have.
bool ShowsTheScore(const fs::path &png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A missing or unreadable file ends here as false, so the caller needs no separate check.
    if (!png_image_begin_read_from_file(&image, png.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    // The format must be set first because PNG_IMAGE_SIZE depends on it. RGB takes 3 bytes a pixel
    // with unpadded rows: at a width of 800, pixel (20, 20) starts at byte (20 * 800 + 20) * 3 =
    // 48060.
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    for (png_uint_32 y = 20; y < 60 && y < image.height; y++)
        for (png_uint_32 x = 20; x < 400 && x < image.width; x++) {
            const png_byte *p = &pixels[(y * image.width + x) * 3];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) return true;
        }
    return false;
}

struct StartCase {
    const char *name;
    bool ownSounds;   // the working folder has assets/sounds/
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class UnpackedGame : public ::testing::TestWithParam<StartCase> {};

TEST_P(UnpackedGame, StartsWithItsSoundsPlaysAndSavesItsScreenshotWhereItWasStarted)
{
    const test::X11Client x;
    ASSERT_TRUE(x.Loaded()) << "libX11 not available";
    ASSERT_TRUE(x.Connected()) << "the test needs an X server (DISPLAY)";
    x.IgnoreErrors();

    const test::ScratchDir unpacked;
    const test::ChildResult unpacking = test::Run({"dpkg-deb", "-x", VORLINGO_PACKAGE, unpacked.path().string()});
    ASSERT_EQ(unpacking.status, 0) << unpacking.output;
    const fs::path game = unpacked.path() / "usr/games/vorlingo";
    const fs::path sounds = unpacked.path() / "usr/share/games/vorlingo/sounds";

    const test::ScratchDir start;
    if (GetParam().ownSounds) {
        // These relative paths must land in `start`, as expectedSounds below is built from
        // start.path().
        fs::create_directory("assets");
        fs::copy(test::SourceDir() / "assets/sounds", "assets/sounds");
    }
    const fs::path expectedSounds = GetParam().ownSounds ? start.path() / "assets/sounds" : sounds;
    // The log stays out of the start folder, whose contents are compared exactly at the end.
    const std::string log = (unpacked.path() / "log").string();
    const pid_t pid = test::Spawn({game.string()}, {"ALSOFT_DRIVERS=null"}, {log}, {log});
    ASSERT_GT(pid, 0);
    const test::Window window = x.AwaitWindow(pid, "Vorlingo", [&x](test::Window w) { return x.Painted(w); });
    // The assertion below leaves the test at once, so the process has to be killed before it.
    if (!window) kill(pid, SIGKILL);
    ASSERT_NE(window, 0u) << "the title screen never appeared\n" << test::ReadFile(log);

    // Return comes before F12, since a screenshot of the title screen would fail ShowsTheScore.
    x.Tap(window, XK_Return);
    x.Tap(window, XK_F12);
    const fs::path screenshot = start.path() / "screenshot000.png";
    // Waits up to 600 * 50 ms = 30 s, and Escape follows only then, so quitting cannot overtake
    // the screenshot.
    for (int i = 0; i < 600 && !fs::exists(screenshot); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    x.Tap(window, XK_Escape);
    // The screenshot and the log are read after the exit, when both are complete.
    EXPECT_EQ(test::Wait(pid, std::chrono::seconds(60)), 0);

    EXPECT_TRUE(ShowsTheScore(screenshot)) << screenshot << " is missing or shows no run";
    std::vector<fs::path> written(fs::directory_iterator(start.path()), {});
    std::erase(written, start.path() / "assets");
    EXPECT_EQ(written, std::vector<fs::path>{screenshot});
    const std::string output = test::ReadFile(log);
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    std::vector<fs::path> loaded;
    const std::regex line(R"(SOUND: \[([^\]]+)\] Loaded)");
    for (std::sregex_iterator m(output.begin(), output.end(), line), end; m != end; ++m) loaded.push_back((*m)[1].str());
    // Must stop the test on a mismatch, because the loop below indexes soundFiles by the same i.
    ASSERT_EQ(loaded.size(), std::size(soundFiles)) << output;
    std::error_code error;
    // fs::equivalent compares the files themselves, so a relative and an absolute path to one file
    // match. With `error` passed, a missing file gives false instead of an exception.
    for (size_t i = 0; i < loaded.size(); i++)
        EXPECT_TRUE(fs::equivalent(loaded[i], expectedSounds / soundFiles[i], error)) << loaded[i] << " is not from "
                                                                                        << expectedSounds;
}

INSTANTIATE_TEST_SUITE_P(From, UnpackedGame,
                         ::testing::Values(StartCase{"AnEmptyFolder", false},
                                           StartCase{"AFolderWithItsOwnSounds", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}   // namespace
