// The progress line: redrawn in place on a terminal, where another line can
// take its place and the progress comes back below; a line per 10 s of show
// time anywhere else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/progress.h"

namespace {

// What the line wrote, read back from a temporary file.
std::string Written(std::FILE* file) {
    std::fflush(file);
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    return text;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Progress, OnATerminalAnotherLineTakesThePlaceOfTheRedrawnOne) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProgressLine line(file, true);
    line.Start("stills", 0, 100000);
    line.Report(1000);
    line.Clear();
    std::fputs("lockstep: frame_000001000.png: written\n", file);
    // Drawn again at once below the line that came between.
    line.Report(1020);
    line.End();
    const std::string text = Written(file);
    std::fclose(file);
    const size_t written = text.find("lockstep: frame_000001000.png: written\n");
    ASSERT_NE(written, std::string::npos) << text;
    // The progress is wiped before the other line, so the two never share a line.
    EXPECT_EQ(text.rfind("\r\033[K", written), written - 4) << text;
    EXPECT_NE(text.find("\rlockstep: stills", written), std::string::npos) << text;
    EXPECT_EQ(Count(text, "lockstep: stills"), 2u) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST(Progress, ElsewhereALinePerTenSecondsAndNothingToClear) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProgressLine line(file, false);
    line.Start("bench", 5000, 40000);
    for (uint32_t ms = 5000; ms < 40000; ms += 20) {
        line.Report(ms);
        line.Clear();
    }
    line.End();
    const std::string text = Written(file);
    std::fclose(file);
    EXPECT_EQ(Count(text, "\n"), 3u) << text;  // at 10, 20 and 30 s
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_NE(text.find("lockstep: bench  14%"), std::string::npos) << text;
    EXPECT_NE(text.find("show time 30.00 s of 40.00 s"), std::string::npos) << text;
}

}  // namespace
