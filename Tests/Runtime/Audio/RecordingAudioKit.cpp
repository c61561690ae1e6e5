/*
 * Counts the recorded calls whose name matches the operation exactly.
 */
#include "Tests/Runtime/Audio/RecordingAudioKit.h"

#include <algorithm>

int RecordingAudioKit::Count(const std::string& operation) const
{
    return int(std::count(calls.begin(), calls.end(), operation));
}
