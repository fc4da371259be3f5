/*
 * Holds one pending failure and, apart from it, the detail of the last one recorded, which taking
 * or restoring the code leaves as it is.
 */
#include "io/pending_error.h"

#include <cstring>

namespace mirvel {

namespace {

using pending_error_state::pending;
FailureDetail last_detail;

} // namespace

void SetErrorCode(std::uint16_t code, FailedOperation operation) { SetErrorCode(code, operation, 0, "", {}, nullptr); }

void SetErrorCode(std::uint16_t code, FailedOperation operation, int host_error, const char* role,
    std::string_view path, const char* reason)
{
    // A failure dropped here leaves the detail untouched too, so code and detail stay a pair.
    if (pending.code != 0 || code == 0)
        return;
    pending = {code, operation};
    last_detail.host_error = host_error;
    last_detail.reason = reason;
    last_detail.role = role;
    // A longer path is cut to 4095 bytes, leaving room for the terminating zero.
    std::size_t length = path.size() < FailurePathCapacity - 1 ? path.size() : FailurePathCapacity - 1;
    if (length > 0)
        std::memcpy(last_detail.path, path.data(), length);
    last_detail.path[length] = '\0';
}

PendingError TakePendingError()
{
    PendingError taken = pending;
    pending = {};
    return taken;
}

// Replaces whatever is pending, even with code 0, which clears it.
void RestorePendingError(PendingError error) { pending = error; }

std::uint16_t TakeErrorCode() { return TakePendingError().code; }

const FailureDetail& LastFailureDetail() { return last_detail; }

} // namespace mirvel
