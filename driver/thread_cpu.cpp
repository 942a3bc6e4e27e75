/*
 * Finds the threads to measure once, keeps their schedstat files open, and rereads them for each
 * reading. WatchThreads must run on the thread that is to count as the main one, and again once
 * the raster threads have been remade. The times are running totals, so the cost of a frame is the
 * difference between two readings of the same watch.
 */
#include "driver/thread_cpu.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kRasterThreadName[] = "llvmpipe-";

int OpenTaskFile(long tid, const char* name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/%s", tid, name);
    return open(path, O_RDONLY | O_CLOEXEC);
}

bool IsRasterThread(long tid) {
    const int fd = OpenTaskFile(tid, "comm");
    if (fd < 0)
        return false;
    char name[32] = {};
    const ssize_t n = read(fd, name, sizeof name - 1);
    close(fd);
    // Compares only the nine characters of the prefix, so whatever number follows it matches.
    return n > 0 && std::strncmp(name, kRasterThreadName, sizeof kRasterThreadName - 1) == 0;
}

// A thread's run time in ms, and its time queued in *queuedMs when asked for.
double ReadMs(int fd, double* queuedMs = nullptr) {
    double run = 0, queued = 0;
    char text[128];
    // pread at offset 0 gets the current counts from the start of the open file without a seek. A
    // missing descriptor or a failed read leaves both times 0.
    const ssize_t n = fd < 0 ? -1 : pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
        text[n] = '\0';
        ParseSchedstat(text, &run, &queued);
    }
    if (queuedMs != nullptr)
        *queuedMs = queued;
    return run;
}

// The next decimal number of *text, in ms from ns; false when there is none.
bool NextNsAsMs(const char** text, double* ms) {
    const char* start = *text;
    while (*start == ' ')
        ++start;
    // strtoull would accept a minus sign and wrap the value around, so a digit is required first.
    if (*start < '0' || *start > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long ns = std::strtoull(start, &end, 10);
    if (errno != 0)
        return false;
    *ms = static_cast<double>(ns) * 1e-6;
    *text = end;
    return true;
}

}  // namespace

// "2500000 400000 12" gives 2.5 and 0.4, the third number being ignored; "2500000" alone gives 0
// and 0.
bool ParseSchedstat(const char* text, double* runMs, double* queuedMs) {
    double run = 0, queued = 0;
    if (!NextNsAsMs(&text, &run) || !NextNsAsMs(&text, &queued)) {
        *runMs = *queuedMs = 0;
        return false;
    }
    *runMs = run;
    *queuedMs = queued;
    return true;
}

namespace {

// The kernel's id of the calling thread, or -1 where there is none to read
// counts of (the browser's build).
long CurrentThreadId() {
#ifdef SYS_gettid
    return static_cast<long>(syscall(SYS_gettid));
#else
    return -1;
#endif
}

}  // namespace

void UnwatchThreads(ThreadCpu* watch) {
    if (watch->mainFd >= 0)
        close(watch->mainFd);
    // Only the first rasterCount entries are open descriptors; the others hold 0, which is a valid
    // descriptor and must not be closed here.
    for (int i = 0; i < watch->rasterCount; ++i)
        close(watch->rasterFds[i]);
    *watch = ThreadCpu{};
}

bool WatchThreads(ThreadCpu* watch) {
    UnwatchThreads(watch);
    const long self = CurrentThreadId();
    if (self < 0)
        return false;
    watch->mainFd = OpenTaskFile(self, "schedstat");
    if (watch->mainFd < 0)
        return false;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and any thread beyond the kMaxThreads that
        // rasterFds can hold.
        if (end == entry->d_name || *end != '\0' || watch->rasterCount == ThreadCpu::kMaxThreads)
            continue;
        if (!IsRasterThread(tid))
            continue;
        const int fd = OpenTaskFile(tid, "schedstat");
        // A thread can end between the listing and this open; it is then left out.
        if (fd >= 0)
            watch->rasterFds[watch->rasterCount++] = fd;
    }
    closedir(tasks);
    return true;
}

ThreadCpuReading ReadThreadCpu(const ThreadCpu& watch) {
    ThreadCpuReading r;
    r.mainMs = ReadMs(watch.mainFd, &r.mainQueuedMs);
    for (int i = 0; i < watch.rasterCount; ++i)
        r.rasterMs += ReadMs(watch.rasterFds[i]);
    return r;
}
