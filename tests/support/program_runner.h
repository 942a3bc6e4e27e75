// Runs the show's program as users run it, from a test: the binary beside the
// tests' folder of the build, in the current folder, with extra environment and
// arguments, its standard output and error kept.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

inline int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace test_support
