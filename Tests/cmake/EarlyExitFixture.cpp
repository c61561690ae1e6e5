// A test program whose second test ends the process in its middle, the way a
// script that quits or a runtime's abort path does, for the test of the batch
// runner and the launcher (TestBatchEarlyExitTest.cmake). KESTROM_FIXTURE_END
// chooses how: "exit0", "exit3", "signal", or anything else to let it pass.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

TEST(EarlyExit, First)
{
    SUCCEED();
}

TEST(EarlyExit, Second)
{
    const char* end = std::getenv("KESTROM_FIXTURE_END");
    if (end == nullptr)
        return;
    if (std::strcmp(end, "exit0") == 0)
        std::exit(0);
    if (std::strcmp(end, "exit3") == 0)
        std::exit(3);
    if (std::strcmp(end, "signal") == 0)
        std::raise(SIGTERM);
}

TEST(EarlyExit, Third)
{
    SUCCEED();
}
