// The vector instructions the kernels run on: the quickest this processor
// has, asked once here and nowhere else. A path is a build of the same
// kernel (vector_dispatch.h) for one instruction set; every path gives the
// same answers.
#pragma once

#include <string_view>

namespace mirvel {

enum class VectorPath {
    Words,  // 64-bit words, on any processor
    Sse2,   // x86-64: every one has it
    Avx2,   // x86-64, where the processor has it
    Avx512, // x86-64 with AVX-512BW
    Neon,   // aarch64: every one has it
};

inline constexpr VectorPath EveryVectorPath[] = {
    VectorPath::Words, VectorPath::Sse2, VectorPath::Avx2, VectorPath::Avx512, VectorPath::Neon};

// "words", "sse2", "avx2", "avx512", "neon".
std::string_view VectorPathName(VectorPath path);

// True when this build has the path and this processor its instructions.
bool VectorPathAvailable(VectorPath path);

// The path named (as VectorPathName names it) when this processor has it;
// else, and for no name, the quickest it has (the widest, but AVX-512 only
// when named).
VectorPath PathNamed(const char* named);

// The path in use: the quickest available (the widest, but AVX-512 only
// when named), unless MIRVEL_FIND_VECTORS names
// another available one when the program starts (a path the processor
// lacks is passed over), or a test forced one.
VectorPath ChosenVectorPath();

// Makes every kernel from now on take path (for tests and the benchmark):
// each table of kernels is filled again. False, and nothing changed, when
// the path is not available.
bool ForceVectorPath(VectorPath path);

} // namespace mirvel
