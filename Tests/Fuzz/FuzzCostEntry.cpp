// libFuzzer's entry point for every target: the target's own entry is built
// under another name (KestromFuzzTarget) and run within the cost oracle.
#undef LLVMFuzzerTestOneInput

#include "Tests/Fuzz/FuzzCost.h"

#include <cstdlib>

extern "C" int KestromFuzzTarget(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!RunWithinFuzzCost(&KestromFuzzTarget, data, size))
        std::abort();
    return 0;
}
