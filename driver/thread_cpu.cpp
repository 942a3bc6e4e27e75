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
    return n > 0 && std::strncmp(name, kRasterThreadName, sizeof kRasterThreadName - 1) == 0;
}

double ReadMs(int fd) {
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    const double ms = ScheduledMs(text);
    return ms < 0 ? 0 : ms;
}

}  // namespace

double ScheduledMs(const char* text) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long ns = std::strtoull(text, &end, 10);
    if (end == text || errno != 0 || *text == '-')
        return -1;
    return static_cast<double>(ns) * 1e-6;
}

void UnwatchThreads(ThreadCpu* watch) {
    if (watch->mainFd >= 0)
        close(watch->mainFd);
    for (int i = 0; i < watch->rasterCount; ++i)
        close(watch->rasterFds[i]);
    *watch = ThreadCpu{};
}

bool WatchThreads(ThreadCpu* watch) {
    UnwatchThreads(watch);
    watch->mainFd = OpenTaskFile(static_cast<long>(syscall(SYS_gettid)), "schedstat");
    if (watch->mainFd < 0)
        return false;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || watch->rasterCount == ThreadCpu::kMaxThreads)
            continue;
        if (!IsRasterThread(tid))
            continue;
        const int fd = OpenTaskFile(tid, "schedstat");
        if (fd >= 0)
            watch->rasterFds[watch->rasterCount++] = fd;
    }
    closedir(tasks);
    return true;
}

ThreadCpuReading ReadThreadCpu(const ThreadCpu& watch) {
    ThreadCpuReading r;
    r.mainMs = ReadMs(watch.mainFd);
    for (int i = 0; i < watch.rasterCount; ++i)
        r.rasterMs += ReadMs(watch.rasterFds[i]);
    return r;
}
