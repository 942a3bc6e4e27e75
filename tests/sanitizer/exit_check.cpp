// Ends a process the way the GL-backed tests end, so that the leak checker's exit
// scan can be tried on it: threads still alive with dynamic TLS blocks (here 200 of
// our own, each with a small block of a dlopen'd module; with --gl also the GL
// driver's rasteriser threads after one drawn frame), and with --leak one block
// that nothing points to any more, which must be reported.
//
//   exit_check MODULE [--gl] [--leak]
//
// Older sanitizer runtimes read the 16 bytes before a dynamic TLS block as an old
// C library's block header whenever the block starts 16 bytes into a page, as a
// small malloc'd block often does; the scan then walks a nonsense range and the
// leak checker dies at exit after every test has passed.
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "tests/support/real_device.h"

namespace {

constexpr int kThreads = 200;

std::mutex gate;
std::condition_variable started;
int startedCount = 0;

int (*visitThreadLocal)() = nullptr;

// Touches the module's thread-local, then stays alive until the process exits.
void Visitor() {
    visitThreadLocal();
    {
        std::lock_guard<std::mutex> lock(gate);
        ++startedCount;
    }
    started.notify_all();
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

bool DrawOneFrame() {
    test_support::RealDevice d;
    if (!d.ok()) {
        std::fprintf(stderr, "exit_check: no GL device: %s\n", d.failure().c_str());
        return false;
    }
    d.ClearAll(0xFF204060);
    return d.ReadPixel(320, 240) != 0xDEADBEEF;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: exit_check MODULE [--gl] [--leak]\n");
        return 2;
    }
    bool gl = false, leak = false;
    for (int i = 2; i < argc; ++i) {
        gl = gl || std::strcmp(argv[i], "--gl") == 0;
        leak = leak || std::strcmp(argv[i], "--leak") == 0;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (module == nullptr) {
        std::fprintf(stderr, "exit_check: %s\n", dlerror());
        return 2;
    }
    visitThreadLocal = reinterpret_cast<int (*)()>(dlsym(module, "VisitThreadLocal"));
    if (visitThreadLocal == nullptr) {
        std::fprintf(stderr, "exit_check: %s has no VisitThreadLocal\n", argv[1]);
        return 2;
    }
    for (int i = 0; i < kThreads; ++i)
        std::thread(Visitor).detach();
    {
        std::unique_lock<std::mutex> lock(gate);
        started.wait(lock, [] { return startedCount == kThreads; });
    }
    if (gl && !DrawOneFrame())
        return 1;
    if (leak) {
        // Stored through a volatile pointer so the compiler keeps the allocation.
        void* volatile lost = std::malloc(77);
        lost = nullptr;
        (void)lost;
    }
    std::printf("exit_check: %d threads alive at exit\n", startedCount);
    return 0;
}
