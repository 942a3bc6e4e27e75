// The manual page made from the option table: every option a term of its own,
// each section once, and plain text turned into roff that says the same.
#include <gtest/gtest.h>

#include <string>

#include "driver/command_line.h"
#include "driver/manual_page.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string Roff(const char* text) {
    std::string roff;
    for (const char* c = text; *c != '\0'; ++c)
        roff += *c == '-' ? std::string("\\-") : std::string(1, *c);
    return roff;
}

TEST(ManualPage, EveryOptionIsATermWithItsHelpOnALineOfItsOwn) {
    const std::string page = ManualPage("2027-01-02", "");
    for (const CommandLineOption& option : CommandLineOptions()) {
        std::string term = "\\fB" + Roff(option.name) + "\\fR";
        if (option.shortName != nullptr)
            term = "\\fB" + Roff(option.shortName) + "\\fR, " + term;
        if (option.value != nullptr)
            term += " \\fI" + Roff(option.value) + "\\fR";
        // The break keeps a short term from running into its description.
        EXPECT_NE(page.find(".TP\n" + term + "\n.br\n" + RoffText(option.help) + "\n"),
                  std::string::npos)
            << option.name;
    }
}

TEST(ManualPage, EachSectionOnceAndTheGivenSectionsAfterThem) {
    const std::string page =
        ManualPage("2027-01-02", ".SH FILES\n.TP\n.I log.txt\nThe set-up log.\n");
    EXPECT_EQ(page.rfind(".TH LOCKSTEP 6 \"2027-01-02\" \"lockstep " + std::string(kShowVersion) +
                             "\" \"Games\"\n",
                         0),
              0u);
    for (const char* section : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n",
                                ".SH OPTIONS\n", ".SH \"EXIT STATUS\"\n", ".SH FILES\n"})
        EXPECT_EQ(Count(page, section), 1u) << section;
    EXPECT_EQ(Count(page, "EXIT STATUS"), 1u);
    EXPECT_LT(page.find(".SH \"EXIT STATUS\""), page.find(".SH FILES"));
    EXPECT_EQ(page.back(), '\n');
}

TEST(ManualPage, PlainTextBecomesRoff) {
    struct Case {
        const char* text;
        const char* roff;
    };
    const Case cases[] = {
        {"with --mute", "with \\fB\\-\\-mute\\fR"},
        {"-h, --help", "\\fB\\-h\\fR, \\fB\\-\\-help\\fR"},
        {"--frames: --scale N", "\\fB\\-\\-frames\\fR: \\fB\\-\\-scale\\fR N"},
        // Words that are no option keep their hyphens, escaped.
        {"real-time, --nothing, x--mute", "real\\-time, \\-\\-nothing, x\\-\\-mute"},
        {"back\\slash", "back\\eslash"},
        {".leading dot", "\\&.leading dot"},
        {"'quoted", "\\&'quoted"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoffText(c.text), c.roff) << c.text;
}

}  // namespace
