// On glibc the program's own malloc, calloc, realloc and free take the place
// of the C library's and forward to its internal entry points, so every heap
// block of the process (operator new goes through malloc) is counted.
#include "alloc_counter.h"

#include <stddef.h>

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QXCAM_BENCH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QXCAM_BENCH_ASAN 1
#endif

#if defined(__GLIBC__) && !defined(QXCAM_BENCH_ASAN)
#define QXCAM_BENCH_WRAP_MALLOC 1
#endif

namespace {

std::atomic<unsigned long> allocations{0};

} // namespace

#if defined(QXCAM_BENCH_WRAP_MALLOC)

extern "C" {

void* __libc_malloc(size_t bytes);
void* __libc_calloc(size_t count, size_t bytes);
void* __libc_realloc(void* block, size_t bytes);
void __libc_free(void* block);

void* malloc(size_t bytes) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(bytes);
}

void* calloc(size_t count, size_t bytes) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, bytes);
}

void* realloc(void* block, size_t bytes) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, bytes);
}

void free(void* block) noexcept
{
    __libc_free(block);
}
}

#endif

unsigned long AllocCounter_Count()
{
    return allocations.load(std::memory_order_relaxed);
}

bool AllocCounter_Active()
{
#if defined(QXCAM_BENCH_WRAP_MALLOC)
    return true;
#else
    return false;
#endif
}
