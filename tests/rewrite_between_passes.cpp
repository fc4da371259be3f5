// Preloaded into mirvel-find by the tests of a catalogue that changes
// while it is read: the second time the catalogue is mapped from its start
// (the second pass begins), it is first rewritten in place, the way
// "cp other catalogue" does (truncated, then written), with the bytes of
// MIRVEL_TEST_REWRITE_WITH. MIRVEL_TEST_REWRITE_FILE names the catalogue;
// MIRVEL_TEST_REWRITE_DONE, when set, names a file made once it happened.
// With MIRVEL_TEST_REWRITE_AT_OPEN set, the rewrite waits instead for the
// second time the catalogue is opened by its path (opened again to read
// its lines back, after the passes). With MIRVEL_TEST_REWRITE_AT_READ set,
// it waits for the first reading of its text once it was measured: its
// first mapping, or its second read by offset (the first reads its last
// bytes, to learn where the text ends); reads by offset of other threads
// wait until the rewrite is done (64-bit targets only, as for open). A
// number there waits for that reading instead, counted the same way: 3 is
// the one after the first mapping, where a run is read ahead.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using MapCall = void* (*)(void*, size_t, int, int, int, off_t);

// Looked up while the library loads, so that no mapping waits for it. A
// 32-bit target built with 64-bit file offsets calls mmap64 (the header
// names the function so), and this definition of mmap becomes that one.
MapCall real_mmap = nullptr;
// The rewrite at the second opening hooks open, and open64 beside it, on
// 64-bit targets only: where a 32-bit target's open is open64, hooking it
// breaks the program's start under qemu-user.
#if defined(__LP64__)
#define MIRVEL_HOOKS_OPEN 1
#else
#define MIRVEL_HOOKS_OPEN 0
#endif
using OpenCall = int (*)(const char*, int, ...);
OpenCall real_open = nullptr;
OpenCall real_open64 = nullptr;
bool rewriting = false; // the rewrite's own opens are not counted

__attribute__((constructor)) void FindRealMmap()
{
    real_mmap = reinterpret_cast<MapCall>(dlsym(RTLD_NEXT, sizeof(off_t) > sizeof(long) ? "mmap64" : "mmap"));
    if (MIRVEL_HOOKS_OPEN) {
        real_open = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, "open"));
        real_open64 = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, "open64"));
    }
}

bool RewritesAtOpen() { return getenv("MIRVEL_TEST_REWRITE_AT_OPEN") != nullptr; }
bool RewritesAtRead() { return getenv("MIRVEL_TEST_REWRITE_AT_READ") != nullptr; }

bool IsCatalogue(int fd, const char* path)
{
    struct stat mapped, named;
    return fstat(fd, &mapped) == 0 && stat(path, &named) == 0 && mapped.st_dev == named.st_dev &&
        mapped.st_ino == named.st_ino;
}

void Rewrite(const char* path, const char* with)
{
    rewriting = true;
    int from = open(with, O_RDONLY | O_CLOEXEC);
    int to = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    char buffer[1 << 16];
    ssize_t got;
    while (from >= 0 && to >= 0 && (got = read(from, buffer, sizeof buffer)) > 0) {
        if (write(to, buffer, static_cast<size_t>(got)) != got)
            break;
    }
    close(from);
    close(to);
    if (const char* done = getenv("MIRVEL_TEST_REWRITE_DONE"))
        close(open(done, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    rewriting = false;
}

// Before the catalogue is opened a second time by its path.
[[maybe_unused]] void RewriteAtOpen(const char* opened)
{
    static int opens = 0;
    const char* path = getenv("MIRVEL_TEST_REWRITE_FILE");
    const char* with = getenv("MIRVEL_TEST_REWRITE_WITH");
    if (!rewriting && RewritesAtOpen() && path != nullptr && with != nullptr && opened != nullptr &&
        std::strcmp(opened, path) == 0 && ++opens == 2)
        Rewrite(path, with);
}

// Before the catalogue's text is first read, mapped or by offset.
std::mutex read_mutex;
int reads = 0;
void RewriteAtRead(int fd)
{
    const char* path = getenv("MIRVEL_TEST_REWRITE_FILE");
    const char* with = getenv("MIRVEL_TEST_REWRITE_WITH");
    if (rewriting || path == nullptr || with == nullptr || !IsCatalogue(fd, path))
        return;
    const int rewritten_at = std::max(2, std::atoi(getenv("MIRVEL_TEST_REWRITE_AT_READ")));
    std::lock_guard lock(read_mutex);
    if (++reads == rewritten_at)
        Rewrite(path, with);
}

} // namespace

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    static int starts_mapped = 0;
    const char* path = getenv("MIRVEL_TEST_REWRITE_FILE");
    const char* with = getenv("MIRVEL_TEST_REWRITE_WITH");
    if (!RewritesAtOpen() && !RewritesAtRead() && fd >= 0 && offset == 0 && path != nullptr && with != nullptr &&
        IsCatalogue(fd, path) && ++starts_mapped == 2)
        Rewrite(path, with);
    if (RewritesAtRead() && fd >= 0)
        RewriteAtRead(fd);
    if (real_mmap != nullptr)
        return real_mmap(address, length, protection, flags, fd, offset);
#if defined(SYS_mmap)
    return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
#else
    // A 32-bit target maps at an offset counted in pages of 4096 bytes.
    return reinterpret_cast<void*>(
        syscall(SYS_mmap2, address, length, protection, flags, fd, static_cast<long>(offset / 4096)));
#endif
}

#if MIRVEL_HOOKS_OPEN
using ReadAtCall = ssize_t (*)(int, void*, size_t, off_t);

ssize_t ReadAt(ReadAtCall real, int fd, void* into, size_t size, off_t offset)
{
    if (RewritesAtRead())
        RewriteAtRead(fd);
    return real != nullptr ? real(fd, into, size, offset)
                           : static_cast<ssize_t>(syscall(SYS_pread64, fd, into, size, offset));
}

extern "C" ssize_t pread(int fd, void* into, size_t size, off_t offset)
{
    static const auto real = reinterpret_cast<ReadAtCall>(dlsym(RTLD_NEXT, "pread"));
    return ReadAt(real, fd, into, size, offset);
}

extern "C" ssize_t pread64(int fd, void* into, size_t size, off_t offset)
{
    static const auto real = reinterpret_cast<ReadAtCall>(dlsym(RTLD_NEXT, "pread64"));
    return ReadAt(real, fd, into, size, offset);
}

extern "C" int open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    RewriteAtOpen(path);
    return real_open != nullptr ? real_open(path, flags, mode)
                                : static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    RewriteAtOpen(path);
    return real_open64 != nullptr ? real_open64(path, flags, mode)
                                  : static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
#endif
