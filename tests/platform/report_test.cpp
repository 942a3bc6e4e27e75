// The program's lines on standard error: a value from outside, whatever it
// holds, stays inside the one line it is printed in.
#include "platform/report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fresh_reports.h"

namespace {

TEST(Report, ControlCharactersInAValueAreWrittenOut) {
    struct Case {
        std::string subject;
        std::string value;
        const char* line;
    };
    const Case cases[] = {
        {"command line", "2\nlockstep: forged", "lockstep: command line: '2\\nlockstep: forged'\n"},
        {"a\rb", "tab\there", "lockstep: a\\rb: 'tab\\there'\n"},
        {"x", "\x1b[2J\x7f", "lockstep: x: '\\x1b[2J\\x7f'\n"},
        // Bytes of other scripts and the show's own backslashes stay as they are.
        {"data\\textures\\a.jpg", "caf\xc3\xa9",
         "lockstep: data\\textures\\a.jpg: 'caf\xc3\xa9'\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        platform::Report(c.subject, "'%s'", c.value.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    EXPECT_EQ(platform::Printable(std::string("nul\0end", 7)), "nul\\x00end");
}

}  // namespace
