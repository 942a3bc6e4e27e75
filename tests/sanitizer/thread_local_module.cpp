// A shared module with one small thread-local variable. Reached through dlopen, its
// block is dynamic TLS: the C library allocates it with malloc on a thread's first
// access, as it does for the GL driver's own thread-locals.
thread_local int visits;

extern "C" int VisitThreadLocal() {
    return ++visits;
}
