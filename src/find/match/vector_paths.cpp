/*
 * Picks which vector instructions the searches use, as one process-wide choice. The choice is made
 * while globals are initialised, from an environment variable or else the processor, and
 * ForceVectorPath can replace it later. Both ways go through VectorPathAvailable, so a path this
 * build or processor lacks is not chosen.
 */
#include "find/match/vector_paths.h"

#include <cstdlib>

namespace {

VectorPath Widest()
{
    // The order is the preference: the first available path wins, so Words is reached only on
    // neither x86-64 nor AArch64.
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
    // An unknown or unavailable name lands here too: "neon" on x86-64 gives the widest path there.
    return Widest();
}

} // namespace

VectorPath chosen_vector_path = AtStart();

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
    case VectorPath::Neon: return false;
#endif
    }
    return false;
}

bool ForceVectorPath(VectorPath path)
{
    // A refused path leaves the earlier choice standing.
    if (!VectorPathAvailable(path))
        return false;
    chosen_vector_path = path;
    return true;
}
