// Start-up time: from just before the program is started to its first frame
// on screen. The benchmark starts itself again in a child mode that does what
// the game's entry point does (a Game, Init, the loop) and reports, through a
// pipe, the clock at the top of main, after Init and right after the first
// frame's buffer swap; the loop then ends. The clock is CLOCK_MONOTONIC, which
// parent and child share. Needs a display (Xvfb will do); the child runs in the
// repository so the sounds load as they do for a player.
#include "game/game.h"
#include "platform_test.h"
#include "raylib.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr const char *childFlag = "--startup-child";
constexpr int runs = 10;

// The child's three moments, as the parent reads them from the pipe.
struct Moments {
    double mainEntered, initDone, firstFrameShown;
};

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int Child(int fd)
{
    Moments m{};
    m.mainEntered = Now();
    SetTraceLogLevel(LOG_WARNING);
    Game game;
    game.Init();
    m.initDone = Now();
    // The driver is asked for pass 0 at once and for pass 1 inside the first
    // EndDrawing, just after the swap: the moment the first frame is shown.
    pt::SetKeyDriver([&](int pass, std::vector<int> &) {
        if (pass == 0) return true;
        m.firstFrameShown = Now();
        return false;
    });
    game.Run();
    const bool sent = write(fd, &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    game.Shutdown();
    return sent ? 0 : 1;
}

// One start of the child; false when it did not report.
bool Measure(const char *self, double &started, Moments &m)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    started = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        execl(self, self, childFlag, fd.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    size_t got = 0;
    auto *bytes = reinterpret_cast<char *>(&m);
    while (pid > 0 && got < sizeof m) {
        const ssize_t n = read(fds[0], bytes + got, sizeof m - got);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return pid > 0 && got == sizeof m && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s min %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, ms.front(), ms[ms.size() / 2],
                ms.back());
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], childFlag) == 0) return Child(std::atoi(argv[2]));

    std::filesystem::current_path(VORLINGO_SOURCE_DIR);
    std::vector<double> toMain, init, firstFrame, total;
    for (int i = 0; i < runs; i++) {
        double started = 0;
        Moments m{};
        if (!Measure("/proc/self/exe", started, m)) {
            std::fprintf(stderr, "bench_startup: the child did not report (is DISPLAY set?)\n");
            return 1;
        }
        toMain.push_back((m.mainEntered - started) * 1000);
        init.push_back((m.initDone - m.mainEntered) * 1000);
        firstFrame.push_back((m.firstFrameShown - m.initDone) * 1000);
        total.push_back((m.firstFrameShown - started) * 1000);
    }
    std::printf("Start-up over %d launches (fork and exec to the first frame shown)\n", runs);
    Report("fork + exec + loading to main", toMain);
    Report("Game::Init", init);
    Report("first pass and frame", firstFrame);
    Report("total: start to first frame shown", total);
    return 0;
}
