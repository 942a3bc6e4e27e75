#include "driver/sync.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "parts/frame_info.h"
#include "platform/open_for_reading.h"
#include "platform/report.h"

namespace {

// Entries said one by one before the rest are only counted.
constexpr int kEntriesSaid = 10;
// Characters of a number or of a damaged line shown in a message.
constexpr size_t kShownChars = 24;

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One number as "%lu" reads it: white space, a sign, decimal digits. The C
// library turns a negative one around and a too long one into the largest
// value; both would be taken as times that never come.
struct Number {
    bool read = false;  // at least one digit
    bool negative = false;
    bool overflow = false;  // more than 64 bits
    uint64_t magnitude = 0;
    std::string text;  // as written, cut to kShownChars
};

// The file read as "%lu %lu\n" reads it, with the line each number is on.
class SyncScanner {
  public:
    explicit SyncScanner(std::FILE* file) : file_(file) {}

    int Line() const { return line_; }

    void SkipSpace() {
        for (int c = std::getc(file_); c != EOF; c = std::getc(file_)) {
            if (!IsSpace(c)) {
                std::ungetc(c, file_);
                return;
            }
            line_ += c == '\n';
        }
    }

    Number ReadNumber() {
        SkipSpace();
        Number n;
        int c = std::getc(file_);
        if (c == '+' || c == '-') {
            n.negative = c == '-';
            n.text += static_cast<char>(c);
            c = std::getc(file_);
        }
        for (; c >= '0' && c <= '9'; c = std::getc(file_)) {
            n.read = true;
            const auto digit = static_cast<uint64_t>(c - '0');
            n.overflow = n.overflow || n.magnitude > (UINT64_MAX - digit) / 10;
            n.magnitude = n.magnitude * 10 + digit;
            if (n.text.size() < kShownChars)
                n.text += static_cast<char>(c);
            else if (n.text.size() == kShownChars)
                n.text += "...";
        }
        if (c != EOF)
            std::ungetc(c, file_);
        return n;
    }

    // What is left of the current line, printable, for a message.
    std::string RestOfLine() {
        std::string text;
        for (int c = std::getc(file_); c != EOF && c != '\n'; c = std::getc(file_)) {
            if (text.size() >= kShownChars) {
                text += "...";
                break;
            }
            char escaped[8];
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
                text += static_cast<char>(c);
            else if (std::snprintf(escaped, sizeof escaped, "\\x%02X", c) > 0)
                text += escaped;
        }
        return text;
    }

  private:
    std::FILE* file_;
    int line_ = 1;
};

// Why a time cannot be one of the show's, or null.
std::string TimeProblem(const Number& time) {
    if (time.negative && (time.magnitude != 0 || time.overflow))
        return "the time " + time.text + " is negative";
    if (time.overflow || time.magnitude > UINT32_MAX)
        return "the time " + time.text + " is past the last one a time can hold, 4294967295 ms";
    return {};
}

bool IdInRange(const Number& id) {
    return !id.overflow && (!id.negative || id.magnitude == 0) &&
           id.magnitude < static_cast<uint64_t>(kSyncFlagCount);
}

// The id an entry is kept with: its own when it fits 32 bits, else one that
// never fires.
int32_t StoredId(const Number& id) {
    if (id.overflow || (id.negative && id.magnitude != 0) || id.magnitude > UINT32_MAX)
        return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(id.magnitude));
}

// The list of entries that do not fire, said one by one up to kEntriesSaid.
class BadEntries {
  public:
    explicit BadEntries(const std::string& subject) : subject_(subject) {}
    // The count of those that were not said one by one.
    void SayTheRest() const {
        if (count_ > kEntriesSaid)
            platform::Report(subject_, "%d more entries are skipped or never fire",
                             count_ - kEntriesSaid);
    }
    void Say(int line, const Number& time, const Number& id, const std::string& why,
             const char* outcome) {
        if (++count_ <= kEntriesSaid)
            platform::Report(subject_, "line %d, \"%s %s\": %s; %s", line, time.text.c_str(),
                             id.text.c_str(), why.c_str(), outcome);
    }

  private:
    const std::string& subject_;
    int count_ = 0;
};

}  // namespace

void ReadSyncFile(SyncEvent** head, const char* path) {
    const std::string subject = platform::FileSubject(path);
    platform::ReadableFile file = platform::OpenDataFileForReading(path);
    if (!file) {
        // No accents: the show runs on without them.
        platform::Report(subject, "cannot be opened: %s; the show runs without its sync accents",
                         file.Reason().c_str());
        return;
    }
    SyncScanner scan(file.get());
    BadEntries bad(subject);
    int added = 0;
    bool stopped = false;
    for (;;) {
        Number time = scan.ReadNumber();
        const int line = scan.Line();
        Number id;
        if (time.read) {
            scan.SkipSpace();
            id = scan.ReadNumber();
            if (id.read)
                scan.SkipSpace();
        }
        // The read that reaches the end of the file sets the end-of-file mark, so
        // the pair of the final line is read but never added.
        if (std::feof(file.get()) || std::ferror(file.get()))
            break;
        if (!time.read || !id.read) {
            const int at = scan.Line();
            const std::string rest = scan.RestOfLine();
            platform::Report(subject,
                             "line %d is not two numbers (at \"%s\"); reading stops, keeping "
                             "the %d %s before it",
                             at, rest.c_str(), added, added == 1 ? "entry" : "entries");
            stopped = true;
            break;
        }
        if (const std::string why = TimeProblem(time); !why.empty()) {
            bad.Say(line, time, id, why, "the entry is skipped");
            continue;
        }
        if (!IdInRange(id))
            bad.Say(line, time, id,
                    "the id " + id.text + " is outside 0.." + std::to_string(kSyncFlagCount - 1),
                    "it never fires");
        AddSyncEvent(head, static_cast<uint32_t>(time.magnitude), StoredId(id));
        ++added;
    }
    bad.SayTheRest();
    if (std::ferror(file.get()) != 0)
        platform::Report(subject, "read error: %s; reading stops, keeping the %d %s before it",
                         std::strerror(errno), added, added == 1 ? "entry" : "entries");
    else if (added == 0 && !stopped)
        platform::Report(subject, "holds no events; the show runs without its sync accents");
}

SyncEvent* AddSyncEvent(SyncEvent** head, uint32_t time, int32_t id) {
    auto* node = new SyncEvent{id, time, 1, nullptr};
    if (!*head) {
        *head = node;
        return node;
    }
    if (time < (*head)->time) {
        node->next = *head;
        *head = node;
        return node;
    }
    SyncEvent* at = *head;
    while (at->next && at->next->time < time)
        at = at->next;
    node->next = at->next;
    at->next = node;
    return node;
}

void FireSyncEvents(SyncEvent* head, uint32_t elapsedMs, int32_t* syncFlags) {
    for (SyncEvent* e = head; e; e = e->next) {
        if (!e->pending || e->time > elapsedMs)
            continue;
        if (e->id >= 0 && e->id < kSyncFlagCount)
            syncFlags[e->id] = 1;
        e->pending = 0;
    }
}

void FreeSyncList(SyncEvent* head) {
    while (head) {
        SyncEvent* next = head->next;
        delete head;
        head = next;
    }
}
