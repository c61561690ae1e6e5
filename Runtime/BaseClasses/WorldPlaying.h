#pragma once
// The player's world always plays (IsWorldPlaying, ManagerContext.h); tests
// clear it to check what may only happen in play.
void SetWorldPlaying(bool playing);
