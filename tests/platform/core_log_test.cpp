// The trace log: prefixes, formatting, the level filter and the fatal exit.
#include "raylib.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace {

// Checks TraceLog by capturing what it writes to standard output and comparing the whole text, so
// a missing prefix and a stray extra line both fail. The table cases set a threshold, send one
// message at a level and expect either the prefixed line or nothing. The threshold is state shared
// by the process, so the order of tests matters wherever a test sets none itself.
struct LogCase {
    const char *name;
    int threshold;
    int level;
    const char *expected;
};

void PrintTo(const LogCase &c, std::ostream *out) { *out << c.name; }

class CoreLog : public ::testing::TestWithParam<LogCase> {
protected:
    // CoreLogFormat sets no threshold and expects LOG_INFO, so a case such as LOG_NONE must not
    // leave its own behind.
    void TearDown() override { SetTraceLogLevel(LOG_INFO); }
};

TEST_P(CoreLog, PrefixesAndFilters)
{
    const LogCase &c = GetParam();
    SetTraceLogLevel(c.threshold);
    EXPECT_EQ(test::StdoutOf([&] { TraceLog(c.level, "seen %i", 7); }), c.expected);
}

// The threshold itself passes: LOG_WARNING prints at LOG_WARNING, while LOG_INFO, one level lower,
// gives the empty string.
INSTANTIATE_TEST_SUITE_P(Core, CoreLog,
                         ::testing::Values(LogCase{"InfoByDefault", LOG_INFO, LOG_INFO, "INFO: seen 7\n"},
                                           LogCase{"WarningPassesInfo", LOG_INFO, LOG_WARNING, "WARNING: seen 7\n"},
                                           LogCase{"ErrorPassesInfo", LOG_INFO, LOG_ERROR, "ERROR: seen 7\n"},
                                           LogCase{"DebugBelowInfo", LOG_INFO, LOG_DEBUG, ""},
                                           LogCase{"TraceBelowInfo", LOG_INFO, LOG_TRACE, ""},
                                           LogCase{"DebugWhenAll", LOG_ALL, LOG_DEBUG, "DEBUG: seen 7\n"},
                                           LogCase{"TraceWhenAll", LOG_ALL, LOG_TRACE, "TRACE: seen 7\n"},
                                           LogCase{"InfoBelowWarning", LOG_WARNING, LOG_INFO, ""},
                                           LogCase{"WarningAtWarning", LOG_WARNING, LOG_WARNING, "WARNING: seen 7\n"},
                                           LogCase{"ErrorSilencedByNone", LOG_NONE, LOG_ERROR, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CoreLogFormat, IsPrintfStyleOneLinePerCall)
{
    std::string out = test::StdoutOf([] {
        TraceLog(LOG_INFO, "%s has %d items at %.2f", "crate", 12, 3.14159);
        TraceLog(LOG_WARNING, "100%% sure");
    });
    EXPECT_EQ(out, "INFO: crate has 12 items at 3.14\nWARNING: 100% sure\n");
}

TEST(CoreLogFormat, StartsAtInfo)
{
    EXPECT_EQ(test::StdoutOf([] {
                  TraceLog(LOG_DEBUG, "hidden");
                  TraceLog(LOG_INFO, "shown");
              }),
              "INFO: shown\n");
}

TEST(CoreLogDeathTest, PrintsAndExitsWithFailure)
{
    // EXPECT_EXIT matches its pattern against the child's standard error, but the log goes to
    // standard output, so dup2 joins the two first. This happens in the child and leaves the test
    // program's own streams alone.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            TraceLog(LOG_FATAL, "out of %s", "luck");
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "FATAL: out of luck");
}

}   // namespace
