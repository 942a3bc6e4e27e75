/*
 * Builds the manual page as one roff string, from the option table and shared description texts.
 * ManualPage lays out the sections in order; Term formats an option's heading, and RoffText turns
 * plain prose into roff, looking words up in the same table to set options in bold. Both rely on
 * Escaped, so text must pass through only once or its backslashes would be doubled.
 */
#include "driver/manual_page.h"

#include <cctype>

#include "driver/command_line.h"
#include "driver/version.h"

namespace {

constexpr const char* kManualSection = "6";
constexpr const char* kName = "a 290-second real-time 3D show played in step with its music";

bool IsOptionName(const std::string& word) {
    for (const CommandLineOption& option : CommandLineOptions())
        if (word == option.name || (option.shortName != nullptr && word == option.shortName))
            return true;
    return false;
}

std::string Escaped(const std::string& text) {
    std::string out;
    // Goes over the input once and writes to another string, so the backslashes added here are not
    // escaped again.
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

// "\fB\-h\fR, \fB\-\-help\fR", "\fB\-\-scale\fR \fIN|auto\fR".
std::string Term(const CommandLineOption& option) {
    std::string term;
    if (option.shortName != nullptr)
        term += "\\fB" + Escaped(option.shortName) + "\\fR, ";
    term += "\\fB" + Escaped(option.name) + "\\fR";
    if (option.value != nullptr)
        term += " \\fI" + Escaped(option.value) + "\\fR";
    return term;
}

}  // namespace

std::string RoffText(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // An option can begin only where no letter, digit or hyphen comes before, so the hyphen in
        // "real-time" is ordinary text.
        const bool wordStart = i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                           text[i - 1] == '-');
        if (text[i] == '-' && wordStart) {
            size_t end = i;
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
                ++end;
            // In "--scale." the word stops before the dot and is looked up as "--scale". A word
            // the table lacks goes out character by character below, and its second hyphen is not
            // tried as a new start.
            const std::string word = text.substr(i, end - i);
            if (IsOptionName(word)) {
                out += "\\fB" + Escaped(word) + "\\fR";
                i = end;
                continue;
            }
        }
        out += Escaped(std::string(1, text[i]));
        ++i;
    }
    // A dot or a quote at the start of a line would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string ManualPage(const std::string& date, const std::string& sections) {
    std::string page;
    page += ".TH LOCKSTEP " + std::string(kManualSection) + " \"" + date + "\" \"lockstep " +
            kShowVersion + "\" \"Games\"\n";
    page += ".SH NAME\nlockstep \\- " + Escaped(kName) + "\n";
    page += ".SH SYNOPSIS\n.B lockstep\n[\\fIoptions\\fR]\n";
    page += ".SH DESCRIPTION\n" + RoffText(kShowDescription) + "\n.PP\n" +
            RoffText(kWithoutDisplay) + "\n";
    page += ".SH OPTIONS\n";
    for (const CommandLineOption& option : CommandLineOptions())
        // Broken after the term even where it is short, so that no term runs
        // into its description.
        page += ".TP\n" + Term(option) + "\n.br\n" + RoffText(option.help) + "\n";
    page += ".SH \"EXIT STATUS\"\n" + RoffText(kExitStatus) + "\n";
    // Already roff, so it goes in unescaped.
    page += sections;
    if (!page.empty() && page.back() != '\n')
        page += '\n';
    return page;
}
