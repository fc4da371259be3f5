// One kernel built for every vector path, and the build in use: a kernel
// is a template Kernel<V>::Run over the byte vectors of byte_vectors.h,
// inlined here into one function per path that is compiled for that
// path's instructions. The path is resolved once when the program starts
// (vector_paths.h); each table of kernels joins the dispatch, which fills
// it then and again when a test forces another path. A call is then one
// load and one indirect call, never a ladder of tests.
#pragma once

#include "vectors/byte_vectors.h"
#include "vectors/vector_paths.h"

namespace mirvel {

template <template <typename> typename Kernel, typename Signature>
struct PathBuilds;

template <template <typename> typename Kernel, typename Result, typename... Arguments>
struct PathBuilds<Kernel, Result(Arguments...)> {
    using Function = Result (*)(Arguments...);

    static Result Words(Arguments... arguments) { return Kernel<WordBytes>::Run(arguments...); }
#if defined(__x86_64__)
    static Result Sse2(Arguments... arguments) { return Kernel<Sse2Bytes>::Run(arguments...); }
    MIRVEL_AVX2 static Result Avx2(Arguments... arguments) { return Kernel<Avx2Bytes>::Run(arguments...); }
    MIRVEL_AVX512 static Result Avx512(Arguments... arguments) { return Kernel<Avx512Bytes>::Run(arguments...); }
#endif
#if defined(__aarch64__)
    static Result Neon(Arguments... arguments) { return Kernel<NeonBytes>::Run(arguments...); }
#endif

    // The build for path; a path this build lacks is never chosen.
    static Function For(VectorPath path)
    {
        switch (path) {
#if defined(__x86_64__)
        case VectorPath::Sse2: return Sse2;
        case VectorPath::Avx2: return Avx2;
        case VectorPath::Avx512: return Avx512;
#endif
#if defined(__aarch64__)
        case VectorPath::Neon: return Neon;
#endif
        default: return Words;
        }
    }
};

// A table of kernels, which fill fills for a path. Until it is first
// filled its entries are the words' builds, which run on any processor.
struct KernelTable {
    void (*fill)(VectorPath path);
    KernelTable* next = nullptr;
};

// Fills table for the path in use, and again whenever ForceVectorPath
// changes it; true, so that a table joins as its file's statics start.
bool JoinDispatch(KernelTable& table);

} // namespace mirvel
