// A host call's failure on a text file, as the pending code.
#include "io/host_errors.h"
#include "io/text_file_internals.h"

namespace mirvel {

namespace text_file_internals {

HostPath HostPathOf(const TextFile& file)
{
    HostPath host_path = TranslateDosPath(file.path);
    if (!file.host_name.empty())
        AppendHostBytes(host_path, file.host_name);
    return host_path;
}

void FailWithHostError(int error, const TextFile& file, FailedOperation operation)
{
    HostPath host_path = HostPathOf(file);
    FailHostCall(error, operation, file.role, host_path.bytes);
}

} // namespace text_file_internals

} // namespace mirvel
