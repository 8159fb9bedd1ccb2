// Loaded before the C library (LD_PRELOAD) by the tests of a process limit on
// threads: pthread_create starts VARNHOLT_TEST_THREADS threads (default 0)
// and then fails with EAGAIN, as under `ulimit -u` (which root may pass by).
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {
std::atomic<int> started{0};
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    const char* allowed = std::getenv("VARNHOLT_TEST_THREADS");
    if (started.fetch_add(1) >= (allowed ? std::atoi(allowed) : 0)) return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attr, start, arg);
}
