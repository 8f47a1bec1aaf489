// The program run from its real entry point inside a test, and the test
// program relaunched as a fresh process. Include it from exactly one file per
// test program: it defines the link-time wrapper of Game::Init.
#pragma once

#include "game/game.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int VorlingoMain();   // src/main.cpp's main, renamed for these tests

namespace accept {
// The entry point's Game, from the start of its Init until main returns.
inline Game *liveGame;
}  // namespace accept

// The acceptance tests link with --wrap for Game::Init, so main's call lands here.
extern "C" void __real__ZN4Game4InitEv(Game *game);
extern "C" void __wrap__ZN4Game4InitEv(Game *game)
{
    accept::liveGame = game;
    __real__ZN4Game4InitEv(game);
}

extern char **environ;

namespace accept {

// Runs main once with whatever keys, frame time and hook the test has set up;
// returns main's result.
inline int RunProgram()
{
    const int result = VorlingoMain();
    liveGame = nullptr;
    return result;
}

struct Launch {
    int status = -1;     // exit code, or -1 when it did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs the single test `test` of this test program in a fresh process, with
// `environment` ("NAME=value") added to or overriding this process's own.
inline Launch Relaunch(const std::string &test, const std::vector<std::string> &environment = {})
{
    Launch launch;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return launch;
    self[length] = '\0';

    std::vector<std::string> variables;
    for (char **entry = environ; *entry; entry++) {
        const std::string variable = *entry;
        bool overridden = false;
        for (const std::string &added : environment)
            overridden |= variable.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
        if (!overridden) variables.push_back(variable);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char *> envp;
    for (std::string &variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string log = ::testing::TempDir() + "vorlingo-launch-" + std::to_string(getpid());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string filter = "--gtest_filter=" + test;
    char *argv[] = {self, filter.data(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return launch;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) launch.status = WEXITSTATUS(status);
    std::ifstream in(log);
    launch.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(log.c_str());
    return launch;
}

// The rest of the first line of `text` that starts with `prefix`, or "".
inline std::string LineAfter(const std::string &text, const std::string &prefix)
{
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) return text.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return "";
}

}  // namespace accept
