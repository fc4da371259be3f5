/*
 * Builds the two line-run scans for every vector path and joins their table to the dispatch, which
 * calls Fill at start-up and whenever a path is forced.
 */
#include "vectors/vector_kernels.h"

#include "vectors/line_runs.h"
#include "vectors/vector_dispatch.h"

namespace mirvel {

namespace {

using RunSignature = std::size_t(const unsigned char*, std::size_t);
using LineRuns = PathBuilds<LineRunWithoutEnd, RunSignature>;
using AsciiLineRuns = PathBuilds<AsciiLineRunWithoutEnd, RunSignature>;

void Fill(VectorPath path)
{
    vector_kernels.line_run_length = LineRuns::For(path);
    vector_kernels.ascii_line_run_length = AsciiLineRuns::For(path);
}

KernelTable table {Fill};
[[maybe_unused]] const bool joined = JoinDispatch(table);

} // namespace

// Constant-initialised, so although defined after joined it cannot overwrite what Fill stored.
constinit VectorKernels vector_kernels {LineRuns::Words, AsciiLineRuns::Words};

} // namespace mirvel
