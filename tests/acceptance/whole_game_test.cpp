// The whole game as a player meets it, from the program's own start: the
// title screen, Enter, a run that the autopilot steers past ten rows and the
// first hundred before it lets go, the game-over screen, and R with the new
// run's first frame. Every screen is checked in the pixels it leaves in the
// framebuffer.
#include "autopilot.h"
#include "crawler/crawler.h"
#include "game/game.h"
#include "obstacle_rows.h"
#include "obstacles/obstacle_field.h"
#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float frameTime = 1.0f / 60.0f;
constexpr int passLimit = 60 * 60 * 5;   // five simulated minutes: far more than the journey needs

using test::Picture;
using test::Screenshot;

using test::SameRgb;

// Inclusive bounds of the pixels of one colour inside rows [top, bottom) and
// columns [left, right); right < left when there are none.
struct Box {
    int left, top, right, bottom;
    int count;
};

Box InkBox(const Picture &picture, Color color, int top, int bottom, int left, int right)
{
    Box box{right, bottom, left - 1, top - 1, 0};
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height); y++)
        for (int x = std::max(left, 0); x < std::min(right, picture.width); x++) {
            if (!SameRgb(picture.At(x, y), color)) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            box.count++;
        }
    return box;
}

// A line of text where it should stand: x, y of its top-left corner.
struct TextLine {
    std::string text;
    int x, y, size;
    Color color;
};

TextLine Centred(const std::string &text, int y, int size, Color color)
{
    return {text, 1280 / 2 - MeasureText(text.c_str(), size) / 2, y, size, color};
}

// The lines drawn by the test itself on the sky, one frame per screen, in a
// window of its own: where the font puts each line's ink.
std::vector<Picture> References(const std::vector<std::vector<TextLine>> &screens)
{
    std::vector<Picture> pictures;
    InitWindow(1280, 720, "reference");
    pt::SetFrameHook([&pictures](int) { pictures.push_back(Screenshot()); });
    for (const std::vector<TextLine> &lines : screens) {
        BeginDrawing();
        ClearBackground(SKYBLUE);
        for (const TextLine &line : lines) DrawText(line.text.c_str(), line.x, line.y, line.size, line.color);
        EndDrawing();
    }
    pt::SetFrameHook({});
    CloseWindow();
    return pictures;
}

// The line's ink, searched for in a band around its row that reaches halfway
// to the neighbouring lines, starts at its x, ends where MeasureText says, and
// stands as high as in the reference.
void ExpectLine(const Picture &picture, const Picture &reference, const TextLine &line)
{
    SCOPED_TRACE(line.text);
    const int top = line.y - 20, bottom = line.y + line.size + 20;
    const int left = line.x - 20, right = line.x + MeasureText(line.text.c_str(), line.size) + 20;
    const Box box = InkBox(picture, line.color, top, bottom, left, right);
    const Box expected = InkBox(reference, line.color, top, bottom, left, right);
    ASSERT_GT(box.count, 0) << "no ink of the line's colour";
    EXPECT_EQ(box.left, line.x);
    EXPECT_EQ(box.right, line.x + MeasureText(line.text.c_str(), line.size) - 1);
    EXPECT_EQ(box.top, expected.top);
    EXPECT_EQ(box.bottom, expected.bottom);
    EXPECT_EQ(box.count, expected.count);
}

// An idle screen: sky everywhere but for its lines, each in its colour.
void ExpectIdleScreen(const Picture &picture, const Picture &reference, const std::vector<TextLine> &lines)
{
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    for (const TextLine &line : lines) ExpectLine(picture, reference, line);
    int other = 0;
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) {
            const Color c = picture.At(x, y);
            bool known = SameRgb(c, SKYBLUE);
            for (const TextLine &line : lines) known |= SameRgb(c, line.color);
            other += !known;
        }
    EXPECT_EQ(other, 0) << "pixels that are neither sky nor text";
}

// Each row has exactly one record in the left lane or the middle of the track.
bool RowMarker(const Obstacle &o) { return o.position.x >= 0.0f; }

struct RunRecord {
    int startFrame = -1, hitFrame = -1;
    std::vector<Obstacle> rows;   // as laid when the run started
    std::set<float> rowsPassed;   // rows left behind, by the z of their left-lane or middle record
    float score = 0, distance = 0;
    bool hitSound = false;
    float leftMinX = 10, leftMaxX = 0;
};

struct Heard {
    int frame;
    std::string file;
};

class Journey {
public:
    enum class Phase { Title, Steered, Coasting, Restarted };

    explicit Journey(const Game &game) : game(game) {}

    const Game &game;
    Phase phase = Phase::Title;
    std::vector<RunRecord> runs;
    std::vector<Heard> sounds;
    Picture title, running, gameOver, restart;
    std::string runningScore;
    int frames = 0;

    bool Keys(int pass, std::vector<int> &keys)
    {
        if (pass == 0) return true;   // asked before the game starts: the title screen's pass
        if (pass > passLimit) return false;
        switch (phase) {
        case Phase::Title:
            keys.push_back(KEY_ENTER);
            phase = Phase::Steered;
            return true;
        case Phase::Steered:
            if (game.state != GameState::Playing) return false;   // the autopilot hit something
            if (runs.back().rowsPassed.size() >= 10 && ScoreSoundHeard()) {
                phase = Phase::Coasting;   // hands off: the next obstacle in a head's way ends it
                return true;
            }
            test::AutopilotKeys(game, frameTime, keys);
            return true;
        case Phase::Coasting:
            if (game.state == GameState::GameOver) {
                keys.push_back(KEY_R);
                phase = Phase::Restarted;
            }
            return true;
        case Phase::Restarted: return false;
        }
        return false;
    }

    void Frame(int frame)
    {
        frames = frame + 1;
        for (const pt::Event &e : pt::EndTrace())
            if (e.call == pt::Call::PlaySound) sounds.push_back({frame, e.text});
        pt::BeginTrace();

        if (frame == 0) title = Screenshot();
        if (game.state == GameState::Playing && (runs.empty() || runs.back().hitFrame >= 0)) {
            runs.emplace_back();
            runs.back().startFrame = frame;
            runs.back().rows = game.obstacleField->obstacles;
            if (runs.size() == 2) restart = Screenshot();
        }
        if (runs.empty()) return;
        RunRecord &run = runs.back();
        run.score = game.score;
        run.distance = game.distance;
        run.leftMinX = std::min(run.leftMinX, game.crawler->leftHead.position.x);
        run.leftMaxX = std::max(run.leftMaxX, game.crawler->leftHead.position.x);
        if (game.state == GameState::Playing) {
            const float behind = game.distance - game.crawler->leftHead.radius;
            for (const Obstacle &o : game.obstacleField->obstacles)
                if (RowMarker(o) && o.position.z + o.size.z * 0.5f < behind) run.rowsPassed.insert(o.position.z);
            if (running.pixels.empty() && SoundInFrame(frame, "assets/sounds/score.wav")) {
                running = Screenshot();
                runningScore = TextFormat("SCORE: %05i", static_cast<int>(game.score));
            }
        }
        if (game.state == GameState::GameOver && run.hitFrame < 0) {
            run.hitFrame = frame;
            run.hitSound = SoundInFrame(frame, "assets/sounds/hit.wav");
            gameOver = Screenshot();
        }
    }

    bool SoundInFrame(int frame, const std::string &file) const
    {
        return std::any_of(sounds.begin(), sounds.end(),
                           [&](const Heard &s) { return s.frame == frame && s.file == file; });
    }
    bool ScoreSoundHeard() const
    {
        return std::any_of(sounds.begin(), sounds.end(),
                           [](const Heard &s) { return s.file == "assets/sounds/score.wav"; });
    }
    std::vector<std::string> SoundsOfRun(const RunRecord &run) const
    {
        std::vector<std::string> files;
        for (const Heard &s : sounds)
            if (s.frame >= run.startFrame && s.frame <= run.hitFrame) files.push_back(s.file);
        return files;
    }
};

int Count(const std::vector<std::string> &files, const std::string &file)
{
    return static_cast<int>(std::count(files.begin(), files.end(), file));
}

TEST(WholeGame, TitleSteeredRunGameOverAndRestart)
{
    Game game;
    Journey journey(game);
    pt::SetFixedFrameTime(frameTime);
    pt::SetKeyDriver([&journey](int pass, std::vector<int> &keys) { return journey.Keys(pass, keys); });
    pt::SetFrameHook([&journey](int frame) { journey.Frame(frame); });
    pt::BeginTrace();

    EXPECT_EQ(PlayGame(game), 0);
    pt::EndTrace();
    pt::Reset();

    ASSERT_EQ(journey.runs.size(), 2u) << "passes: " << journey.frames;
    const RunRecord &steered = journey.runs[0], &next = journey.runs[1];

    const std::vector<TextLine> title = {
        Centred("VORLINGO - Duelkin", 300, 40, DARKBLUE),
        Centred("Testa SX (Blu): W,A,S,D | Testa DX (Rossa): Frecce", 360, 20, DARKGRAY),
        Centred("Premi INVIO per iniziare", 420, 25, RED)};
    auto gameOver = [](float score) {
        return std::vector<TextLine>{Centred("GAME OVER!", 180, 50, RED),
                                     Centred(TextFormat("FINAL SCORE: %i", static_cast<int>(score)), 360, 40, BLACK),
                                     Centred("Premi R per riavviare", 440, 30, DARKGRAY)};
    };
    const std::vector<TextLine> over = gameOver(steered.score);
    const TextLine hundred = {"SCORE: 00100", 20, 20, 40, BLACK};
    const std::vector<Picture> reference = References({title, over, {hundred}});
    ASSERT_EQ(reference.size(), 3u);

    // Title screen, first pass: three centred lines on the sky.
    ExpectIdleScreen(journey.title, reference[0], title);

    // Enter on the second pass; the autopilot steered, jumped and slid past
    // ten rows and heard the first hundred, then let go until a head hit a row.
    EXPECT_EQ(steered.startFrame, 1);
    ASSERT_GT(steered.hitFrame, steered.startFrame) << "the run never ended";
    const std::vector<std::string> heard = journey.SoundsOfRun(steered);
    ASSERT_FALSE(heard.empty());
    EXPECT_GE(steered.rowsPassed.size(), 10u);
    EXPECT_GT(Count(heard, "assets/sounds/jump.wav"), 0);
    EXPECT_GT(Count(heard, "assets/sounds/slide.wav"), 0);
    EXPECT_GT(steered.leftMaxX - steered.leftMinX, 1.0f) << "the left head never steered";
    EXPECT_EQ(Count(heard, "assets/sounds/score.wav"), static_cast<int>(steered.score) / 100);
    EXPECT_EQ(heard.front(), "assets/sounds/start.wav");
    EXPECT_EQ(heard.back(), "assets/sounds/hit.wav");
    EXPECT_TRUE(steered.hitSound);
    EXPECT_GE(steered.score, 100.0f);

    // The running frame that chimed the hundred: the padded score at the top
    // left in black over the world, the sky above the horizon.
    ASSERT_FALSE(journey.running.pixels.empty());
    EXPECT_EQ(journey.runningScore, hundred.text);
    ExpectLine(journey.running, reference[2], hundred);
    EXPECT_TRUE(SameRgb(journey.running.At(1279, 0), SKYBLUE));
    EXPECT_TRUE(SameRgb(journey.running.At(640, 10), SKYBLUE));
    EXPECT_FALSE(SameRgb(journey.running.At(640, 700), SKYBLUE)) << "no world below the horizon";

    ExpectIdleScreen(journey.gameOver, reference[1], over);

    // R on the pass after the hit; the random sequence runs on, so new rows.
    // That pass's frame, far from where the last run ended, shows the new
    // run's track from its start.
    EXPECT_EQ(next.startFrame, steered.hitFrame + 1);
    EXPECT_FALSE(test::SameRows(steered.rows, next.rows));
    ASSERT_FALSE(journey.restart.pixels.empty());
    EXPECT_FALSE(SameRgb(journey.restart.At(640, 700), SKYBLUE)) << "the restart frame shows no track";
    int sky = 0;
    for (const Color &pixel : journey.restart.pixels) sky += SameRgb(pixel, SKYBLUE);
    EXPECT_LT(sky, static_cast<int>(journey.restart.pixels.size()) / 2) << "sky pixels in the restart frame";

    std::printf("journey: %d passes; steered run %d passes, %zu rows passed, score %.3f\n", journey.frames,
                steered.hitFrame - steered.startFrame, steered.rowsPassed.size(), steered.score);
}

}   // namespace
