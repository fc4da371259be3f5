// One libFuzzer entry point for every target; MIRVEL_FUZZ_TARGET names the
// function it calls.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    mirvel::MIRVEL_FUZZ_TARGET(data, size);
    return 0;
}
