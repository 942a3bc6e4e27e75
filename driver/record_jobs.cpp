/*
 * Records one file with several processes of this same program, each making a stretch of the
 * frames, and then copies their pieces into the final recording. RunRecordJobs opens that
 * recording first; PiecesRun then makes a folder beside it, starts the processes and reads two
 * pipes from each, one for the show time reached and one for its stderr, until they end. The
 * pieces are checked against the settings asked for before they are joined. gEndAtOnce repeats the
 * folder, the names and the process ids for the signal handler, so it has to change in step with
 * PiecesRun.
 */
#include "driver/record_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/catch_up.h"
#include "driver/interrupt.h"
#include "driver/join.h"
#include "driver/progress.h"
#include "driver/record_pieces.h"
#include "driver/recording.h"
#include "driver/run_costs.h"
#include "driver/show_files.h"
#include "driver/time_left.h"
#include "platform/files.h"
#include "platform/raster_threads.h"
#include "platform/report.h"

namespace {

uint32_t Processors() {
    return static_cast<uint32_t>(platform::UsableProcessors());
}

RecordSettings WholeSettings(const RunOptions& options) {
    return RecordSettings{options.recordPath, options.framesPerSecond, options.fromMs,
                          options.toMs,       *options.preset,         !options.mute};
}

}  // namespace

// How many processes the recording is split into, at least 1. A run that is itself a piece gets 1,
// so pieces never split again. The kind is tested before WholeSettings, which dereferences the
// preset.
uint32_t RecordJobs(const RunOptions& options) {
    if (options.kind != RunKind::kRecord || options.piece.count > 0 || options.flashReport)
        return 1;
    const RecordSettings whole = WholeSettings(options);
    const int64_t frames = RecordFrameCount(whole);
    uint32_t asked = options.jobs;
    if (asked == 0) {
        // Whole default-length pieces that fit in the recording; the division drops the remainder,
        // so a recording shorter than one such piece gives 0, which the clamp below raises to 1.
        const int64_t longest = frames / (int64_t(kDefaultPieceSeconds) * options.framesPerSecond);
        // Half the processors at most: with 16 of them and room for 5 pieces, this asks for 5;
        // with room for 20, for 8, as far as kMostDefaultJobs allows.
        asked = static_cast<uint32_t>(
            std::clamp<int64_t>(std::min<int64_t>(Processors() / 2, longest), 1, kMostDefaultJobs));
    }
    return std::max<uint32_t>(
        1, UsablePieces(frames, PieceAlignment(*options.preset, options.framesPerSecond), asked));
}

namespace {

// What the immediate end (a second Ctrl-C) must undo, in fixed storage: the
// signal handler may neither allocate nor lock.
struct EndAtOnceState {
    char folder[PATH_MAX];
    char names[kMaxPieces][32];  // "/piece-7.mp4", from the folder on
    // Above 0 only while there is a process to end. The test matters: kill with -1 would signal
    // every process this user may signal.
    volatile pid_t pids[kMaxPieces];
    // Raised only once the name and the pid at the new index are set, so the handler never reads a
    // half-filled entry.
    volatile int count;
} gEndAtOnce;

// Appends within room bytes, terminator included, and cuts what does not fit. The target must
// already hold a terminated string.
void AppendText(char* to, size_t room, const char* text) {
    size_t at = std::strlen(to);
    for (size_t i = 0; text[i] && at + 1 < room; ++i)
        to[at++] = text[i];
    to[at] = '\0';
}

// Kills all pieces before waiting for any, so that none goes on writing while another is reaped,
// and removes files only after that. SIGKILL gives a piece no chance to tidy up, so both its final
// and its temporary name are removed here; rmdir needs the folder empty.
void EndPiecesAtOnce() {
    const int count = gEndAtOnce.count;
    for (int i = 0; i < count; ++i)
        if (gEndAtOnce.pids[i] > 0)
            kill(gEndAtOnce.pids[i], SIGKILL);
    for (int i = 0; i < count; ++i)
        if (gEndAtOnce.pids[i] > 0)
            waitpid(gEndAtOnce.pids[i], nullptr, 0);
    for (int i = 0; i < count; ++i) {
        // Zeroed, so that the first append starts at 0. The name is built once and then extended:
        // "/piece-7.mp4" is unlinked first, then "/piece-7.mp4.part".
        char name[PATH_MAX + 40] = {};
        AppendText(name, sizeof name, gEndAtOnce.folder);
        AppendText(name, sizeof name, gEndAtOnce.names[i]);
        unlink(name);
        AppendText(name, sizeof name, ".part");
        unlink(name);
    }
    rmdir(gEndAtOnce.folder);
}

// One process and its share of the frames. The pid is above 0 until the process has been reaped,
// and each descriptor is -1 once it has been read to its end; Collect relies on both. The index
// counts from 1, while the vector and the arrays of gEndAtOnce count from 0.
struct Piece {
    uint32_t index = 0;
    std::string path;
    PieceFrames frames;
    uint32_t startMs = 0;
    uint32_t endMs = 0;
    pid_t pid = -1;
    int feed = -1;    // the show time it reached, a line at a time
    int errors = -1;  // its stderr
    std::string feedText, errorText;
    uint32_t reachedMs = 0;
    // Stays -1 for a piece that was never started; 128 plus the signal's number for one that a
    // signal ended.
    int status = -1;  // its exit status once ended
    TimeLeft left;
};

// Keeps the milliseconds exact by working in whole numbers: 61005 becomes "61.005". The padding to
// three digits matters, since "61.5" would be another time.
std::string SecondsArgument(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u", ms / 1000, ms % 1000);
    return text;
}

// The piece's own command line: the whole recording's range, so that every
// frame keeps its time, and the piece it is.
std::vector<std::string> PieceArguments(const RunOptions& options, const std::string& dataFolder,
                                        const Piece& piece, uint32_t count) {
    std::vector<std::string> args{"lockstep",
                                  "--record",
                                  piece.path,
                                  "--piece",
                                  std::to_string(piece.index) + "/" + std::to_string(count),
                                  "--preset",
                                  options.preset->name,
                                  "--fps",
                                  std::to_string(options.framesPerSecond),
                                  "--from",
                                  SecondsArgument(options.fromMs),
                                  "--to",
                                  SecondsArgument(options.toMs)};
    // The size as it was asked for: a whole scale draws as a whole scale.
    if (options.width != 0)
        args.insert(args.end(), {"--size", std::to_string(options.width) + "x" +
                                               std::to_string(options.height)});
    else
        args.insert(args.end(),
                    {"--scale", options.scale > 0 ? std::to_string(options.scale) : "auto"});
    // Passed on only when it was asked for; otherwise the piece settles it as a run without the
    // option does.
    if (options.msaa > 0)
        args.insert(args.end(), {"--msaa", std::to_string(options.msaa)});
    if (options.mute)
        args.push_back("--mute");
    if (!dataFolder.empty())
        args.insert(args.end(), {"--data", dataFolder});
    return args;
}

constexpr int kFeedDescriptor = 3;

// Runs the piece's process; false with the reason.
bool StartPiece(const std::vector<std::string>& args, uint32_t rasterThreads, Piece* piece,
                std::string* error) {
    // Both pipes are close-on-exec, so a piece started later does not inherit the ends kept here
    // for earlier ones.
    int feed[2], errors[2];
    if (pipe2(feed, O_CLOEXEC) != 0) {
        *error = std::string("cannot start a piece: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        *error = std::string("cannot start a piece: ") + std::strerror(errno);
        close(feed[0]);
        close(feed[1]);
        return false;
    }
    // The pointers lead into args, which must stay unchanged until execv; execv also needs the
    // null pointer at the end.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string threads = std::to_string(rasterThreads);
    const std::string feedNumber = std::to_string(kFeedDescriptor);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A piece outlives no run that started it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have ended between fork and prctl, in which case the signal just asked
        // for would never come; a changed parent id shows it.
        if (getppid() != parent)
            _exit(1);
        const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        // A descriptor made by dup2 does not carry close-on-exec, so this copy survives execv
        // while the original closes.
        dup2(feed[1], kFeedDescriptor);
        setenv(kProgressFeedVariable, feedNumber.c_str(), 1);
        // A count of 0 leaves the environment alone, and the last argument keeps a value already
        // set there.
        if (rasterThreads > 0)
            setenv("LP_NUM_THREADS", threads.c_str(), 0);
        execv("/proc/self/exe", argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the 127 reaches Collect as the piece's status.
        _exit(127);
    }
    // The parent must let go of the write ends, or its reads would never come to an end after the
    // piece has gone.
    close(feed[1]);
    close(errors[1]);
    if (pid < 0) {
        close(feed[0]);
        close(errors[0]);
        *error = std::string("cannot start a piece: ") + std::strerror(errno);
        return false;
    }
    piece->pid = pid;
    piece->feed = feed[0];
    piece->errors = errors[0];
    return true;
}

// What came from a piece's descriptor; false at its end.
bool Drain(int* fd, std::string* text) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(*fd, buffer, sizeof buffer);
        if (n > 0) {
            // A piece says little; one that says too much is kept to its last words.
            text->append(buffer, size_t(n));
            // Past 65536 bytes only the last 32768 are kept.
            if (text->size() > (1u << 16))
                text->erase(0, text->size() - (1u << 15));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        close(*fd);
        *fd = -1;
        return false;
    }
}

// The last whole show time the feed gave.
void TakeFeed(Piece* piece) {
    // Only complete lines count. From "1000\n1200\n14" the line taken is "1200", and "14" stays in
    // the text until the rest of it arrives.
    const size_t end = piece->feedText.rfind('\n');
    if (end == std::string::npos)
        return;
    // When the text begins with its only newline, end - 1 wraps round and the search finds that
    // same newline; the tests for end == 0 below then make the line empty, and it is ignored.
    const size_t start = piece->feedText.rfind('\n', end - 1);
    const std::string line =
        piece->feedText.substr(start == std::string::npos || end == 0 ? 0 : start + 1,
                               end - (start == std::string::npos || end == 0 ? 0 : start + 1));
    char* stop = nullptr;
    const unsigned long ms = std::strtoul(line.c_str(), &stop, 10);
    // A line that is not wholly a number, or lies past the piece's end, leaves the earlier time
    // standing.
    if (stop != line.c_str() && *stop == '\0' && ms <= piece->endMs)
        piece->reachedMs = static_cast<uint32_t>(ms);
    piece->feedText.erase(0, end + 1);
}

// Owns the pieces' folder and processes. MakeFolder comes first, since StartAll builds its paths
// from the folder, then Wait. RemovePieces may be called at any point and again, and the
// destructor calls it too, so an early return leaves neither processes nor files. Only one run may
// exist at a time, as gEndAtOnce is shared.
class PiecesRun {
  public:
    PiecesRun(const RunOptions& options, const std::string& dataFolder)
        : options_(options), dataFolder_(dataFolder) {}
    ~PiecesRun() { RemovePieces(); }

    bool MakeFolder(std::string* error);
    bool StartAll(uint32_t count, std::string* error);
    // Until every piece ended, or a signal or a failure ended them.
    void Wait();
    void EndAll();
    int Failed() const;  // the first piece that failed (its index), or 0
    const Piece& PieceAt(uint32_t index) const { return pieces_[index - 1]; }
    std::vector<std::string> Paths() const;
    void RemovePieces();
    void ClearLine();

  private:
    bool Running() const;
    void Collect(Piece* piece);
    void DrawProgress();

    RunOptions options_;
    std::string dataFolder_;
    std::string folder_;
    std::vector<Piece> pieces_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
    uint32_t nextTenth_ = 0;
    bool drawn_ = false;
    bool terminal_ = isatty(STDERR_FILENO) == 1;
};

bool PiecesRun::MakeFolder(std::string* error) {
    // Beside the file, so that the pieces need no room elsewhere; made fresh,
    // only this user's, so that nothing in it was put there by anyone else.
    std::string pattern = options_.recordPath + ".pieces-XXXXXX";
    // Leaves room for what is appended later: at most PATH_MAX - 41 characters here, 31 for a
    // piece's name and 5 for ".part" stay below PATH_MAX.
    if (pattern.size() >= PATH_MAX - 40) {
        *error = "the name is too long for the pieces' folder beside it";
        return false;
    }
    // mkdtemp writes the name it chose over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        *error =
            "cannot make a folder for the pieces beside it: " + std::string(std::strerror(errno));
        return false;
    }
    folder_ = name.data();
    // The hook is set last, once the folder and the count it reads are in place.
    std::memcpy(gEndAtOnce.folder, folder_.c_str(), folder_.size() + 1);
    gEndAtOnce.count = 0;
    SetEndAtOnceHook(EndPiecesAtOnce);
    return true;
}

// Starts the pieces in order; false at the first that cannot start, with those before it still
// running, so the caller must end them. The count may not exceed kMaxPieces, the size of the
// arrays filled here.
bool PiecesRun::StartAll(uint32_t count, std::string* error) {
    const RecordSettings whole = WholeSettings(options_);
    const int64_t frames = RecordFrameCount(whole);
    const int64_t alignment = PieceAlignment(*options_.preset, options_.framesPerSecond);
    // The processors shared among the pieces, unless the rasteriser's threads
    // were asked for.
    const uint32_t threads = std::getenv("LP_NUM_THREADS") ? 0 : (Processors() + count - 1) / count;
    pieces_.resize(count);
    started_ = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < count; ++i) {
        Piece& piece = pieces_[i];
        piece.index = i + 1;
        piece.frames = PieceFramesOf(frames, alignment, piece.index, count);
        piece.startMs = RecordFrameTimeMs(whole, piece.frames.first);
        piece.endMs = std::min(options_.toMs, RecordFrameTimeMs(whole, piece.frames.end));
        const std::string name =
            "/piece-" + std::to_string(piece.index) + options_.preset->endings.front();
        piece.path = folder_ + name;
        // The name with its terminator has to fit the 32 bytes of its entry.
        std::memcpy(gEndAtOnce.names[i], name.c_str(), name.size() + 1);
        std::vector<CostSpan> costs;
        // A piece that starts later than 0 has to bring the show to its start before its first
        // frame, so that cost goes ahead of the cost of its own frames.
        if (piece.startMs > 0)
            costs = CatchUpCosts(piece.startMs, CatchUpRenderFromMs(piece.startMs));
        for (const CostSpan& span :
             DrawnRunCosts(piece.startMs, piece.endMs, options_.framesPerSecond, true))
            costs.push_back(span);
        piece.left.Start(costs);
        gEndAtOnce.pids[i] = -1;
        gEndAtOnce.count = static_cast<int>(i + 1);
        if (!StartPiece(PieceArguments(options_, dataFolder_, piece, count), threads, &piece,
                        error))
            return false;
        gEndAtOnce.pids[i] = piece.pid;
        // Non-blocking, so that Wait can drain each piece in turn without being held up by a quiet
        // one.
        fcntl(piece.feed, F_SETFL, O_NONBLOCK);
        fcntl(piece.errors, F_SETFL, O_NONBLOCK);
    }
    return true;
}

bool PiecesRun::Running() const {
    return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.pid > 0; });
}

// A piece whose descriptors both ended has ended: its status.
void PiecesRun::Collect(Piece* piece) {
    // Both descriptors must have ended first, so nothing the piece said is lost and waitpid has
    // little to wait for.
    if (piece->pid <= 0 || piece->feed >= 0 || piece->errors >= 0)
        return;
    int status = 0;
    while (waitpid(piece->pid, &status, 0) < 0 && errno == EINTR) {
    }
    piece->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Once reaped, the number may be given to an unrelated process, so the handler must no longer
    // hold it.
    gEndAtOnce.pids[piece->index - 1] = -1;
    piece->pid = -1;
}

void PiecesRun::Wait() {
    while (Running() && InterruptSignal() == 0 && Failed() == 0) {
        std::vector<pollfd> waiting;
        for (const Piece& piece : pieces_)
            for (int fd : {piece.feed, piece.errors})
                if (fd >= 0)
                    waiting.push_back({fd, POLLIN, 0});
        // The limit of 200 ms lets the loop look at the interrupt and redraw the line even when no
        // piece says anything.
        if (!waiting.empty() && poll(waiting.data(), waiting.size(), 200) < 0 && errno != EINTR)
            break;
        for (Piece& piece : pieces_) {
            if (piece.feed >= 0) {
                Drain(&piece.feed, &piece.feedText);
                TakeFeed(&piece);
            }
            if (piece.errors >= 0)
                Drain(&piece.errors, &piece.errorText);
            Collect(&piece);
        }
        DrawProgress();
    }
}

// Signals every running piece first, so that they wind up side by side, then reads each to its end
// and reaps it. Clearing the flags makes the descriptors blocking, so Drain does not return early
// and Collect finds both closed. Pieces already reaped are passed over.
void PiecesRun::EndAll() {
    for (Piece& piece : pieces_)
        if (piece.pid > 0)
            kill(piece.pid, SIGTERM);
    for (Piece& piece : pieces_) {
        for (int* fd : {&piece.feed, &piece.errors})
            if (*fd >= 0) {
                // Its last words, for a piece that failed of itself.
                fcntl(*fd, F_SETFL, 0);
                Drain(fd, fd == &piece.errors ? &piece.errorText : &piece.feedText);
            }
        Collect(&piece);
    }
}

// A running piece still has status -1, so the pid is tested as well. After EndAll, pieces ended by
// SIGTERM count as failed too.
int PiecesRun::Failed() const {
    for (const Piece& piece : pieces_)
        if (piece.pid <= 0 && piece.status != 0)
            return static_cast<int>(piece.index);
    return 0;
}

std::vector<std::string> PiecesRun::Paths() const {
    std::vector<std::string> paths;
    for (const Piece& piece : pieces_)
        paths.push_back(piece.path);
    return paths;
}

// The processes end before their files go, so none can create a file again and keep rmdir from
// working. The empty folder name marks the work as done and makes a second call do nothing.
void PiecesRun::RemovePieces() {
    if (folder_.empty())
        return;
    EndAll();
    for (const Piece& piece : pieces_) {
        unlink(piece.path.c_str());
        unlink(PartialPath(piece.path).c_str());
    }
    rmdir(folder_.c_str());
    SetEndAtOnceHook(nullptr);
    gEndAtOnce.count = 0;
    folder_.clear();
}

// Rounds to the nearest second and treats a negative time as 0: 89.6 gives "1:30".
std::string MinutesAndSeconds(double seconds) {
    const long whole = static_cast<long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// One line for all pieces: the frames recorded in all, and the time left of
// the piece that will end last, each piece's from what its stretch of the show
// costs, corrected by what it has taken so far.
void PiecesRun::DrawProgress() {
    const auto now = std::chrono::steady_clock::now();
    const double wall = std::chrono::duration<double>(now - started_).count();
    int64_t done = 0, total = 0;
    double left = 0;
    for (Piece& piece : pieces_) {
        const int64_t count = piece.frames.end - piece.frames.first;
        total += count;
        int64_t made = 0;
        // A piece that succeeded counts in full, whatever time it last fed, since the feed leaves
        // out times that follow too closely on one another.
        if (piece.pid <= 0 && piece.status == 0)
            made = count;
        else if (piece.reachedMs >= piece.startMs && piece.reachedMs > 0)
            made = std::min<int64_t>(
                count,
                (int64_t(piece.reachedMs - piece.startMs) * options_.framesPerSecond) / 1000 + 1);
        done += made;
        if (piece.pid > 0) {
            piece.left.Observe(piece.reachedMs, wall);
            left = std::max(left, piece.left.SecondsLeft());
        }
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "lockstep: %s %3.0f%%, %lld of %lld frames in %zu processes, %s left",
                  platform::kSubjectRecording, total ? 100.0 * done / total : 100.0,
                  static_cast<long long>(done), static_cast<long long>(total), pieces_.size(),
                  MinutesAndSeconds(left).c_str());
    if (terminal_) {
        if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(200))
            return;
        lastDrawn_ = now;
        drawn_ = true;
        std::fprintf(stderr, "\r%s\033[K", text);
        std::fflush(stderr);
        return;
    }
    // Elsewhere a line for every tenth of the frames.
    const uint32_t tenth = static_cast<uint32_t>(total ? done * 10 / total : 10);
    if (tenth < nextTenth_)
        return;
    nextTenth_ = tenth + 1;
    std::fprintf(stderr, "%s\n", text);
}

void PiecesRun::ClearLine() {
    if (terminal_ && drawn_)
        std::fputs("\r\033[K", stderr);
    drawn_ = false;
}

// The lines a piece said, as it said them; of one that succeeded, what a
// single recording would have said too (what the graphics driver gave), once,
// without its own "written".
void ShowPieceLines(const Piece& piece, bool failed) {
    std::string text = piece.errorText;
    // The newline also serves the removal below, which erases through the end of the line and
    // relies on finding one.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    if (!failed) {
        const std::string written = "lockstep: " + piece.path + ": written";
        for (size_t at = text.find(written); at != std::string::npos; at = text.find(written))
            text.erase(at, text.find('\n', at) + 1 - at);
    }
    std::fputs(text.c_str(), stderr);
}

// What every piece of the recording asked for must say of itself.
PieceTag AskedPieces(const RunOptions& options, uint32_t count) {
    // Takes the settings through TakeRecordPiece as piece 1 and parses the comment they then
    // carry, so that what is expected comes from the same code as what a piece says of itself.
    RecordSettings settings = WholeSettings(options);
    RunOptions one = options;
    one.piece = RecordPiece{1, count};
    TakeRecordPiece(one, &settings);
    PieceTag tag;
    std::string why;
    ParsePieceTag(settings.comment, &tag, &why);
    return tag;
}

// Returns 128 plus the signal's number, as shells report it: 130 for SIGINT.
int Interrupted(const std::string& path) {
    const int signal = InterruptSignal();
    platform::Report(path, "interrupted by %s; not written", SignalName(signal));
    return 128 + signal;
}

}  // namespace

// Returns 0 when the file is written, 1 on failure and 128 plus the signal's number when
// interrupted. Each way out after Start either finishes or abandons the recording.
int RunRecordJobs(const RunOptions& options, const std::string& dataFolder) {
    const std::string& path = options.recordPath;
    Recording recording;
    std::string subject, error;
    const std::string music = platform::LookUpDataPath(kMusicPath);
    // Everything a single recording refuses is refused before any piece runs.
    if (!recording.Start(WholeSettings(options), music, &subject, &error)) {
        platform::Report(subject, "%s", error.c_str());
        return 1;
    }
    const uint32_t count = RecordJobs(options);
    PiecesRun pieces(options, dataFolder);
    if (!pieces.MakeFolder(&error) || !pieces.StartAll(count, &error)) {
        pieces.EndAll();
        recording.Abandon();
        platform::Report(path, "%s", error.c_str());
        return 1;
    }
    pieces.Wait();
    pieces.ClearLine();
    // Tested before Failed: a Ctrl-C at the terminal reaches the pieces as well, and their ending
    // should be reported as an interruption, not as a failed piece.
    if (InterruptSignal() != 0) {
        pieces.RemovePieces();
        recording.Abandon();
        return Interrupted(path);
    }
    // The index is taken before EndAll, which would make the pieces it stops look failed too,
    // perhaps with a lower index.
    if (const int failed = pieces.Failed()) {
        pieces.EndAll();
        ShowPieceLines(pieces.PieceAt(static_cast<uint32_t>(failed)), true);
        pieces.RemovePieces();
        recording.Abandon();
        platform::Report(path, "piece %d of %u failed; not written", failed, count);
        return 1;
    }
    ShowPieceLines(pieces.PieceAt(1), false);
    std::vector<std::string> sorted;
    PieceTag tag, asked = AskedPieces(options, count);
    bool joined = ReadPieceSet(pieces.Paths(), &asked, &sorted, &tag, &subject, &error) &&
                  CopyPieces(sorted, &recording, &subject, &error);
    // The frames are in the recording by now, or the join has failed; either way the pieces are no
    // longer needed.
    pieces.RemovePieces();
    if (joined)
        joined = recording.Finish(&error);
    else
        recording.Abandon();
    if (InterruptSignal() != 0)
        return Interrupted(path);
    if (!joined) {
        // The subject is the file at fault when the join named one, otherwise the recording
        // itself.
        platform::Report(subject.empty() ? path : subject, "%s", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "lockstep: %s: written (%lld frames from %u processes)\n",
                 platform::Printable(path).c_str(), static_cast<long long>(recording.Frames()),
                 count);
    return 0;
}
