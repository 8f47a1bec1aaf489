// Key edges, the exit key and scripted keyboards.
#include "platform_test.h"
#include "raylib.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One letter per frame: P pressed (and down), D held, R released (and up), U up.
char KeyState(int key)
{
    // The checks below hold for valid codes only: an out-of-range key is neither down nor up and
    // would fail the first one.
    bool down = IsKeyDown(key), up = IsKeyUp(key), pressed = IsKeyPressed(key), released = IsKeyReleased(key);
    EXPECT_NE(down, up) << "key " << key;
    EXPECT_FALSE(pressed && !down) << "key " << key;
    EXPECT_FALSE(released && !up) << "key " << key;
    // A pressed key is also down and a released key is also up, so the edges are tested before the
    // plain states.
    return pressed ? 'P' : down ? 'D' : released ? 'R' : 'U';
}

struct EdgeCase {
    const char *name;
    std::vector<std::vector<int>> frames;   // held keys, frame by frame
    int key;
    std::string expected;
};

void PrintTo(const EdgeCase &c, std::ostream *out) { *out << c.name; }

class CoreKeyEdges : public ::testing::TestWithParam<EdgeCase> {
protected:
    // Held keys outlive a test unless reset, and would turn the next test's first press into a
    // hold.
    void TearDown() override { pt::Reset(); }
};

TEST_P(CoreKeyEdges, FollowTheHeldKeysFrameByFrame)
{
    const EdgeCase &c = GetParam();
    std::string seen;
    for (const auto &held : c.frames) {
        // Each call counts as one frame: edges come from comparing the new set with the one
        // before. Holding A, nothing, A, A reads PRPD. No window is needed.
        pt::SetKeysDown(held);
        seen += KeyState(c.key);
    }
    EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Core, CoreKeyEdges,
    ::testing::Values(EdgeCase{"PressCountsInOneFrameOnly", {{KEY_A}, {KEY_A}, {KEY_A}}, KEY_A, "PDD"},
                      EdgeCase{"ReleaseEdge", {{KEY_A}, {}, {}}, KEY_A, "PRU"},
                      EdgeCase{"PressAgainAfterRelease", {{KEY_A}, {}, {KEY_A}, {KEY_A}}, KEY_A, "PRPD"},
                      EdgeCase{"OtherKeysLeaveItAlone", {{KEY_B}, {KEY_B, KEY_C}, {}}, KEY_A, "UUU"},
                      EdgeCase{"HeldWhileOthersChange", {{KEY_A}, {KEY_A, KEY_B}, {KEY_A}}, KEY_A, "PDD"},
                      EdgeCase{"KeypadEnterIsNotEnter", {{KEY_KP_ENTER}, {KEY_KP_ENTER}, {}}, KEY_ENTER, "UUU"},
                      EdgeCase{"KeypadEnterIsItsOwnKey", {{KEY_KP_ENTER}, {KEY_KP_ENTER}, {}}, KEY_KP_ENTER, "PDR"},
                      EdgeCase{"EnterIsNotKeypadEnter", {{KEY_ENTER}, {}}, KEY_KP_ENTER, "UU"},
                      EdgeCase{"HighestKeyCode", {{KEY_KB_MENU}, {}}, KEY_KB_MENU, "PR"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CoreKeyCodes, OutOfRangeCodesAreNeverHeldPressedReleasedOrUp)
{
    // Includes the codes just below and just above the valid range, where an off-by-one bound
    // would show.
    std::vector<int> codes = {-1, GLFW_KEY_LAST + 1, 100000, INT_MIN, INT_MAX};
    pt::SetKeysDown(codes);
    // Releasing them again would leave a release edge if any of these codes had been stored.
    pt::SetKeysDown({});
    for (int code : codes) {
        EXPECT_FALSE(IsKeyDown(code)) << code;
        EXPECT_FALSE(IsKeyUp(code)) << code;
        EXPECT_FALSE(IsKeyPressed(code)) << code;
        EXPECT_FALSE(IsKeyReleased(code)) << code;
    }
    pt::Reset();
}

TEST(CoreKeyCodes, ResetForgetsHeldKeys)
{
    pt::SetKeysDown({KEY_A});
    pt::Reset();
    // U and not R: a reset drops the keys without a release edge, and the next press counts as
    // new.
    EXPECT_EQ(KeyState(KEY_A), 'U');
    pt::SetKeysDown({KEY_A});
    EXPECT_EQ(KeyState(KEY_A), 'P');
    pt::Reset();
}

// ---- With a window ---------------------------------------------------------------

class CoreKeyWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitWindow(64, 48, "keys");
        ASSERT_TRUE(IsWindowReady());
        pt::SetFixedFrameTime(1 / 60.0f);
    }
    void TearDown() override
    {
        CloseWindow();
        pt::Reset();
        // The CoreExitKey tests change the exit key, so it is put back for the tests that follow.
        SetExitKey(KEY_ESCAPE);
    }
    static void Frame()
    {
        BeginDrawing();
        EndDrawing();
    }
    // Passes of the usual loop until it ends; `key`'s state is noted in each.
    static std::string RunLoop(int key, int limit = 100)
    {
        std::string seen;
        // The limit turns a loop that fails to end into a wrong string instead of a hang.
        while (!WindowShouldClose() && static_cast<int>(seen.size()) < limit) {
            // Read before Frame, which moves on to the next update. Letter i therefore belongs to
            // script entry i.
            seen += KeyState(key);
            Frame();
        }
        return seen;
    }
    // p press, r release, t repeat: events that arrive together between two polls.
    static void Send(int key, const std::string &events)
    {
        // Any letter other than p or r is sent as a repeat.
        for (char e : events) pt::InjectKeyEvent(key, e == 'p' ? GLFW_PRESS : e == 'r' ? GLFW_RELEASE : GLFW_REPEAT);
    }
};

struct EventCase {
    const char *name;
    std::vector<std::string> polls;   // the events before each poll, as for Send
    std::string expected;   // the key's state in the update after each poll
};

void PrintTo(const EventCase &c, std::ostream *out) { *out << c.name; }

class CoreKeyEvents : public CoreKeyWindow, public ::testing::WithParamInterface<EventCase> {};

TEST_P(CoreKeyEvents, FollowTheEventsPollByPoll)
{
    const EventCase &c = GetParam();
    std::string seen;
    for (const std::string &events : c.polls) {
        // Events are queued first, Frame polls them, and only then is the state read.
        Send(KEY_A, events);
        Frame();
        seen += KeyState(KEY_A);
    }
    EXPECT_EQ(seen, c.expected);
}

// A press has to be seen for one update even if the key is up again by the poll: "pr" reads P,
// then R in the next update. A held key that gets "rpr" likewise reads P and then R, while several
// taps within one poll still count once.
INSTANTIATE_TEST_SUITE_P(
    Core, CoreKeyEvents,
    ::testing::Values(EventCase{"HeldKeyPressesOnce", {"p", "", "", "r", ""}, "PDDRU"},
                      EventCase{"TapBetweenPollsCountsForOneUpdate", {"pr", "", ""}, "PRU"},
                      EventCase{"PressReleasePressCountsOnceAndStaysDown", {"prp", "", "r"}, "PDR"},
                      EventCase{"TwoTapsBetweenPollsCountOnce", {"prpr", ""}, "PR"},
                      EventCase{"TapRightAfterARelease", {"p", "r", "pr", ""}, "PRPR"},
                      EventCase{"ReleaseAndPressOfAHeldKeyIsANewPress", {"p", "", "rp", ""}, "PDPD"},
                      EventCase{"TapOfAHeldKeyIsANewPressThenARelease", {"p", "", "rpr", ""}, "PDPR"},
                      EventCase{"RepeatsNeverPressAgain", {"p", "t", "tt", "r"}, "PDDR"},
                      EventCase{"RepeatWithoutAPressIsNoPress", {"t", "tt"}, "UU"},
                      EventCase{"ReleaseWithoutAPressIsNoRelease", {"r", ""}, "UU"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CoreKeyWindow, EventsTakeEffectAtThePollNotBefore)
{
    Send(KEY_A, "p");
    EXPECT_EQ(KeyState(KEY_A), 'U');
    Frame();
    EXPECT_EQ(KeyState(KEY_A), 'P');
}

TEST_F(CoreKeyWindow, TapsOfOtherKeysLeaveAHeldKeyAlone)
{
    Send(KEY_A, "p");
    Frame();
    // A and B change in different polls, so A must read as held while B's tap reads as pressed.
    Send(KEY_B, "pr");
    Frame();
    EXPECT_EQ(KeyState(KEY_A), 'D');
    EXPECT_EQ(KeyState(KEY_B), 'P');
}

TEST_F(CoreKeyWindow, RealEventsWithUnknownCoreKeyCodesAreIgnored)
{
    // GLFW_KEY_UNKNOWN is -1, so these two codes lie just outside either end of the valid range.
    Send(GLFW_KEY_UNKNOWN, "p");
    Send(GLFW_KEY_LAST + 1, "p");
    Frame();
    EXPECT_FALSE(WindowShouldClose());
}

// closes tells whether pressing pressed must end the loop while exitKey is the exit key.
struct ExitCase {
    const char *name;
    int exitKey;
    int pressed;
    bool closes;
};

void PrintTo(const ExitCase &c, std::ostream *out) { *out << c.name; }

class CoreExitKey : public CoreKeyWindow, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CoreExitKey, RealPressLatchesTheClose)
{
    const ExitCase &c = GetParam();
    SetExitKey(c.exitKey);
    Frame();
    EXPECT_FALSE(WindowShouldClose());
    Send(c.pressed, "p");
    Frame();
    EXPECT_EQ(WindowShouldClose(), c.closes);
    Send(c.pressed, "r");
    // Two more frames, one that sees the release and one idle, show that the request does not
    // lapse with the key.
    Frame();
    Frame();
    EXPECT_EQ(WindowShouldClose(), c.closes) << "the request stays after the key is let go";
}

TEST_P(CoreExitKey, TapBetweenPollsLatchesTheClose)
{
    const ExitCase &c = GetParam();
    SetExitKey(c.exitKey);
    // The key is up again before the poll, so looking only at held keys would miss the request.
    Send(c.pressed, "pr");
    Frame();
    EXPECT_EQ(WindowShouldClose(), c.closes);
}

TEST_P(CoreExitKey, ScriptedPressEndsTheLoopLikeARealOne)
{
    const ExitCase &c = GetParam();
    SetExitKey(c.exitKey);
    // The key is pressed in entry 2. If it closes the window, only the passes for entries 0 and 1
    // run; otherwise all five do.
    pt::SetKeyScript({{}, {}, {c.pressed}, {}, {}});
    EXPECT_EQ(RunLoop(KEY_A).size(), c.closes ? 2u : 5u);
}

INSTANTIATE_TEST_SUITE_P(Core, CoreExitKey,
                         ::testing::Values(ExitCase{"EscapeByDefault", KEY_ESCAPE, KEY_ESCAPE, true},
                                           ExitCase{"DisabledByKeyNull", KEY_NULL, KEY_ESCAPE, false},
                                           ExitCase{"OtherCoreExitKey", KEY_Q, KEY_Q, true},
                                           ExitCase{"EscapeNoLongerCoreExitKey", KEY_Q, KEY_ESCAPE, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CoreKeyWindow, CloseButtonEndsTheLoop)
{
    Frame();
    EXPECT_FALSE(WindowShouldClose());
    // No frame is drawn in between: the flag set on the GLFW window counts at the very next query.
    glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);
    EXPECT_TRUE(WindowShouldClose());
}

TEST_F(CoreKeyWindow, ScriptOfNFramesRunsExactlyNPasses)
{
    // A script of 0 frames ends the loop before its first pass. The reset in each round is needed
    // because a finished script keeps the loop closed.
    for (int n : {0, 1, 2, 7}) {
        pt::SetKeyScript(std::vector<std::vector<int>>(n));
        EXPECT_EQ(static_cast<int>(RunLoop(KEY_A).size()), n) << n << " frames";
        pt::Reset();
    }
}

TEST_F(CoreKeyWindow, ScriptedKeysGiveTheSameEdgesAsRealOnes)
{
    // In the last entry A is let go while B stays held, so A's release must not depend on the
    // keyboard being empty.
    pt::SetKeyScript({{}, {KEY_A}, {KEY_A}, {}, {KEY_A, KEY_B}, {KEY_B}});
    EXPECT_EQ(RunLoop(KEY_A), "UPDRPR");
}

TEST_F(CoreKeyWindow, KeyDriverDecidesEachPassFromWhatThePreviousOneLeft)
{
    // Holds A on every other pass, and ends the loop once it has seen A pressed three times.
    int presses = 0;
    std::vector<int> asked;
    // The driver is called once per pass to fill in the held keys; returning false ends the loop.
    pt::SetKeyDriver([&](int pass, std::vector<int> &keys) {
        asked.push_back(pass);
        // During the call, key queries still describe the previous pass, and pass 0 has none to
        // look at. A is held in passes 0, 2 and 4, so the presses are counted in calls 1, 3 and 5.
        // Call 5 returns false: six calls, but five passes.
        if (pass > 0 && IsKeyPressed(KEY_A)) presses++;
        if (presses == 3) return false;
        if (pass % 2 == 0) keys.push_back(KEY_A);
        return true;
    });
    EXPECT_EQ(RunLoop(KEY_A), "PRPRP");
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(CoreKeyWindow, ScriptedFirstFrameComesAfterTheKeysHeldBefore)
{
    // Already down when the script starts, so its first entry continues the hold and gives D, not
    // P.
    pt::SetKeysDown({KEY_A});
    pt::SetKeyScript({{KEY_A}, {KEY_A}});
    EXPECT_EQ(RunLoop(KEY_A), "DD");
}

TEST_F(CoreKeyWindow, ScriptedEscapeInTheFirstFrameRunsNoPass)
{
    // The exit key in entry 0 closes the loop before the body runs once.
    pt::SetKeyScript({{KEY_ESCAPE}, {}, {}});
    EXPECT_EQ(RunLoop(KEY_A), "");
}

TEST_F(CoreKeyWindow, ScriptReleasesItsKeysWhenItRunsOut)
{
    pt::SetKeyScript({{KEY_A}, {KEY_A}});
    RunLoop(KEY_A);
    // The end of the script counts as one more update with no keys held.
    EXPECT_EQ(KeyState(KEY_A), 'R');
}

TEST_F(CoreKeyWindow, RealEventsAreIgnoredWhileAScriptRuns)
{
    // Setting the script puts entry 0 in force, and each Frame moves on by one. B is therefore
    // down after the first Frame, despite the real release, and up after the second.
    pt::SetKeyScript({{}, {KEY_B}, {}});
    Send(KEY_A, "p");
    Send(KEY_B, "r");
    Frame();
    EXPECT_EQ(KeyState(KEY_A), 'U');
    EXPECT_EQ(KeyState(KEY_B), 'P');
    // A real tap of the exit key would latch the close, so it must be dropped as well while the
    // script runs.
    Send(KEY_ESCAPE, "pr");
    Send(KEY_B, "r");
    Frame();
    EXPECT_EQ(KeyState(KEY_B), 'R');
    EXPECT_FALSE(WindowShouldClose());
}

TEST_F(CoreKeyWindow, ResetAfterAScriptReopensTheLoopToRealInput)
{
    pt::SetKeyScript({{KEY_A}});
    RunLoop(KEY_A);
    EXPECT_TRUE(WindowShouldClose());
    // Also clears the close request left by the finished script; real events count again from
    // here.
    pt::Reset();
    EXPECT_FALSE(WindowShouldClose());
    Send(KEY_A, "pr");
    Frame();
    EXPECT_EQ(KeyState(KEY_A), 'P');
}

}   // namespace
