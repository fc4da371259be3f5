// The program works in fixed storage. Any use of the C++ heap in it is a
// fault, so it stops loudly instead of growing quietly with the directory.
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace mirvel {
namespace {

[[noreturn]] void RefuseHeap()
{
    static const char message[] = "mirvel: internal error: heap allocation\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    std::abort();
}

} // namespace
} // namespace mirvel

void* operator new(std::size_t) { mirvel::RefuseHeap(); }
void* operator new[](std::size_t) { mirvel::RefuseHeap(); }
void* operator new(std::size_t, const std::nothrow_t&) noexcept { mirvel::RefuseHeap(); }
void* operator new[](std::size_t, const std::nothrow_t&) noexcept { mirvel::RefuseHeap(); }
void operator delete(void*) noexcept { }
void operator delete[](void*) noexcept { }
void operator delete(void*, std::size_t) noexcept { }
void operator delete[](void*, std::size_t) noexcept { }
