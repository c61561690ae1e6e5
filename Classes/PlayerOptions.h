#pragma once
// The player program's command line. Options only:
//   --bundle DIR         the bundle to play (its Data folder holds mainData)
//   --frames N           play N frames, then terminate (status 0)
//   --screenshot FILE    store the last frame as an RGB PNG
//   --headless           no window: a pbuffer and frames back to back
//   --input FILE         recorded input, one JSON event per line
//   --user-defaults DIR  where the player preferences are kept
//   --loading-script-limit SECONDS
//                        how long the game waits for script code on the
//                        loading thread before it goes on without it
//   --help               print the usage and play nothing

#include <string>

struct PlayerOptions
{
    std::string bundle;
    int frames = -1; // no limit
    std::string screenshot;
    bool headless = false;
    std::string input;
    std::string userDefaults;
    int loadingScriptLimit = -1; // the engine's own
    bool help = false;
};

// False, with the reason in error, for an unknown option, a missing or bad
// value, or a positional argument.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error);
const char* GetPlayerUsage();
