#include "platform/report.h"

#include <cstdarg>
#include <cstdio>
#include <set>

#include "platform/files.h"

namespace platform {
namespace {

std::set<std::string>& Said() {
    static std::set<std::string> said;
    return said;
}

void Say(const std::string& subject, const char* kind, const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string what(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(what.data(), what.size() + 1, format, again);
    va_end(again);
    std::string line = "lockstep: " + Printable(subject) + ": " + kind + Printable(what);
    if (!Said().insert(line).second)
        return;
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        static const char kHex[] = "0123456789abcdef";
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
    }
    return out;
}

void Report(const std::string& subject, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Say(subject, "", format, args);
    va_end(args);
}

void ReportWarning(const std::string& subject, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Say(subject, "warning: ", format, args);
    va_end(args);
}

void ForgetReports() {
    Said().clear();
}

std::string FileSubject(const char* showPath) {
    if (showPath == nullptr || *showPath == '\0')
        return "(no file name)";
    std::string path = LookUpDataPath(showPath);
    return path.empty() ? std::string(showPath) : path;
}

}  // namespace platform
