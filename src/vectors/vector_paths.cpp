#include "vectors/vector_paths.h"

#include <cstdlib>

#include "vectors/vector_dispatch.h"

namespace {

VectorPath Widest()
{
    for (VectorPath path : {VectorPath::Avx512, VectorPath::Avx2, VectorPath::Sse2, VectorPath::Neon}) {
        if (VectorPathAvailable(path))
            return path;
    }
    return VectorPath::Words;
}

// The widest, or the available path MIRVEL_FIND_VECTORS names: the
// benchmark measures each path so.
VectorPath AtStart()
{
    const char* named = std::getenv("MIRVEL_FIND_VECTORS");
    if (named != nullptr) {
        for (VectorPath path : EveryVectorPath) {
            if (VectorPathName(path) == named && VectorPathAvailable(path))
                return path;
        }
    }
    return Widest();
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
    case VectorPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
    case VectorPath::Avx512: __builtin_cpu_init(); return __builtin_cpu_supports("avx512bw");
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

VectorPath ChosenVectorPath()
{
    if (!chosen_known) {
        chosen = AtStart();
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
