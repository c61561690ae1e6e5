#include "Runtime/Misc/PlayerLoopSeams.h"

namespace
{

// Zero-initialised before any start-up code runs.
PlayerLoopSeams s_PlayerLoopSeams;

} // namespace

PlayerLoopSeams& GetPlayerLoopSeams()
{
    return s_PlayerLoopSeams;
}

void ResetPlayerLoopSeams()
{
    s_PlayerLoopSeams = PlayerLoopSeams();
}
