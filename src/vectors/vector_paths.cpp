#include "vectors/vector_paths.h"

#include <cstdlib>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "vectors/vector_dispatch.h"

namespace mirvel {

namespace {

#if defined(__x86_64__)
// What the processor and the system offer, asked in as few questions as
// will do: in a virtual machine each one stops the machine, and a query
// of a small catalogue takes about as long as the program takes to start.
struct X86Features {
    bool avx2 = false;
    bool avx512bw = false;
};

X86Features AskProcessor()
{
    X86Features features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return features;
    // The system saves the wide registers only where it says so (XGETBV).
    constexpr unsigned OsXsave = 1u << 27, Avx = 1u << 28;
    if ((ecx & OsXsave) == 0 || (ecx & Avx) == 0)
        return features;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const bool saves_ymm = (low & 0x6) == 0x6, saves_zmm = (low & 0xE6) == 0xE6;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned Avx2 = 1u << 5, Avx512F = 1u << 16, Avx512Bw = 1u << 30;
    features.avx2 = saves_ymm && (ebx & Avx2) != 0;
    features.avx512bw = saves_zmm && (ebx & Avx512F) != 0 && (ebx & Avx512Bw) != 0;
    return features;
}

// Asked once; the table's joining comes first, while the statics start.
constinit X86Features x86_features;
constinit bool x86_features_known = false;

const X86Features& Processor()
{
    if (!x86_features_known) {
        x86_features = AskProcessor();
        x86_features_known = true;
    }
    return x86_features;
}
#endif

// The quickest path this processor has: the widest, but for AVX-512,
// which the scans run slower than AVX2 on the processors measured (its
// compares give masks that must be moved before they are counted, and
// some processors split a 64-byte vector in two): it is taken only when
// MIRVEL_FIND_VECTORS names it, or a test forces it.
VectorPath Quickest()
{
    for (VectorPath path : {VectorPath::Avx2, VectorPath::Sse2, VectorPath::Neon}) {
        if (VectorPathAvailable(path))
            return path;
    }
    return VectorPath::Words;
}

// Resolved at the first ask, which is a table's joining while the
// program's statics start (one thread, whatever the files' order), so
// without a guard.
constinit VectorPath chosen = VectorPath::Words;
constinit bool chosen_known = false;
constinit KernelTable* tables = nullptr;

} // namespace

std::string_view VectorPathName(VectorPath path)
{
    switch (path) {
    case VectorPath::Words: return "words";
    case VectorPath::Sse2: return "sse2";
    case VectorPath::Avx2: return "avx2";
    case VectorPath::Avx512: return "avx512";
    case VectorPath::Neon: return "neon";
    }
    return "?";
}

bool VectorPathAvailable(VectorPath path)
{
    switch (path) {
    case VectorPath::Words: return true;
#if defined(__x86_64__)
    case VectorPath::Sse2: return true;
    case VectorPath::Avx2: return Processor().avx2;
    case VectorPath::Avx512: return Processor().avx512bw;
#else
    case VectorPath::Sse2:
    case VectorPath::Avx2:
    case VectorPath::Avx512: return false;
#endif
#if defined(__aarch64__)
    case VectorPath::Neon: return true;
#else
    // 32-bit ARM may lack NEON, and its NEON lacks the across-lane steps
    // the kernels use: it takes the words.
    case VectorPath::Neon: return false;
#endif
    }
    return false;
}

VectorPath PathNamed(const char* named)
{
    if (named != nullptr) {
        for (VectorPath path : EveryVectorPath) {
            if (VectorPathName(path) == named && VectorPathAvailable(path))
                return path;
        }
    }
    return Quickest();
}

VectorPath ChosenVectorPath()
{
    if (!chosen_known) {
        chosen = PathNamed(std::getenv("MIRVEL_FIND_VECTORS"));
        chosen_known = true;
    }
    return chosen;
}

bool ForceVectorPath(VectorPath path)
{
    if (!VectorPathAvailable(path))
        return false;
    chosen = path;
    chosen_known = true;
    for (KernelTable* table = tables; table != nullptr; table = table->next)
        table->fill(path);
    return true;
}

bool JoinDispatch(KernelTable& table)
{
    table.next = tables;
    tables = &table;
    table.fill(ChosenVectorPath());
    return true;
}

} // namespace mirvel
