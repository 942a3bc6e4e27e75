// The program's one voice on standard error for things that went wrong:
//
//     lockstep: <subject>: <what>
//
// where the subject is a file (its resolved path, so that a person can find it)
// or a subsystem, one of the kSubject words below. A line is said once per
// subject and text for the whole process: a file that several parts share, or
// that a display rebuild loads again, does not repeat itself.
#pragma once

#include <string>

namespace platform {

// The subsystems a line can name, each spelt once here.
inline constexpr char kSubjectDisplay[] = "display";
inline constexpr char kSubjectSound[] = "sound";
inline constexpr char kSubjectOpenGL[] = "OpenGL";
inline constexpr char kSubjectVideo[] = "video";
inline constexpr char kSubjectWindow[] = "window";
inline constexpr char kSubjectStills[] = "stills";
inline constexpr char kSubjectCommandLine[] = "command line";
inline constexpr char kSubjectBench[] = "bench";
inline constexpr char kSubjectRecording[] = "recording";
// A run on screen as a whole (ended by a signal).
inline constexpr char kSubjectShow[] = "show";
// The catch-up of a run that starts later in the show.
inline constexpr char kSubjectCatchUp[] = "reaching the start";
inline constexpr char kSubjectSeek[] = "seek";
// The call trace of LOCKSTEP_TRACE_D3D.
inline constexpr char kSubjectTrace[] = "d3d";

void Report(const std::string& subject, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Like Report, with "warning: " before the text: the work went on.
void ReportWarning(const std::string& subject, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// text with its control characters written out ("\n", "\x1b"), so that a
// value from outside (a file name, an option) can neither split a line nor
// start a line of its own. Report applies it to everything it prints.
std::string Printable(const std::string& text);
// Forgets what was said, so that a new run reports afresh.
void ForgetReports();

// How a message names a show file ("data\textures\a.jpg"): the absolute path it
// resolves to, or would resolve to when it is missing. Other names are kept.
std::string FileSubject(const char* showPath);

}  // namespace platform
