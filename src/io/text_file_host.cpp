// A host call's failure on a text file, as the pending code.
#include <cerrno>

#include "io/host_errors.h"
#include "io/text_file_internals.h"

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
    if (error == EINTR && InterruptionCode() != 0) {
        SetErrorCode(InterruptionCode(), operation);
        return;
    }
    HostPath host_path = HostPathOf(file);
    SetErrorCode(CodeForHostError(error, host_path.bytes), operation, error, file.role, host_path.bytes);
}

} // namespace text_file_internals
