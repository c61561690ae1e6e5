#include "Runtime/Misc/PlayerSeams.h"

namespace
{

// Zero-initialised before any start-up code runs.
PlayerSeams s_PlayerSeams;

} // namespace

PlayerSeams& GetPlayerSeams()
{
    return s_PlayerSeams;
}

void ResetPlayerSeams()
{
    s_PlayerSeams = PlayerSeams();
}
