// Runs the show's program as users run it, from a test: the binary beside the
// tests' folder of the build, in the current folder, with extra environment and
// arguments, its standard output and error kept.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// The program beside the tests' folder of the build.
inline std::string ProgramPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    namespace fs = std::filesystem;
    return (fs::path(self).parent_path().parent_path() / "lockstep").string();
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A run that has not ended after limitS seconds is killed (status 137), so that a
// frame that never finishes fails the test instead of holding the whole suite.
// A wrapper (a command that runs the one after it, e.g. prlimit) goes before it.
inline Outcome RunProgram(const std::string& environment, const std::string& arguments,
                          int limitS = 120, const std::string& wrapper = "") {
    std::string program = ProgramPath();
    EXPECT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    std::string command = "timeout -s KILL " + std::to_string(limitS) + " env " + environment +
                          " " + wrapper + " '" + program + "' " + arguments +
                          " >program.out 2>program.err";
    int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadAll("program.out");
    o.err = ReadAll("program.err");
    return o;
}

// Starts the program with the environment changed as given, its output in
// program.out and program.err; the child's id, or -1. A pendingSignal is sent
// to the program before its first instruction runs (blocked, raised, then
// exec'd), as when it arrives in the first moments of a run.
inline pid_t StartProgram(const std::vector<std::string>& setting,
                          const std::vector<std::string>& args, int pendingSignal = 0) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& s : setting)
            replaced = replaced || entry.rfind(s.substr(0, s.find('=') + 1), 0) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), setting.begin(), setting.end());
    const std::string program = ProgramPath();
    std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int out = open("program.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("program.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out, 1);
        dup2(err, 2);
        if (pendingSignal != 0) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, pendingSignal);
            sigprocmask(SIG_BLOCK, &set, nullptr);
            raise(pendingSignal);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(out);
    close(err);
    return pid;
}

// The exit status of a program StartProgram started, waiting at most limitS
// seconds (then killed: -1); a program ended by a signal gives 128 + it.
inline int WaitForProgram(pid_t pid, int limitS = 120) {
    int status = 0;
    for (int i = 0; i < limitS * 20; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(50 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

inline int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace test_support
