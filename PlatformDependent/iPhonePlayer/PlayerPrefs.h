#pragma once
// Player preferences: small named integers, floats and texts that survive
// between runs, kept in the application's user-defaults store. Scripts reach
// them through the managed preferences class; the engine stores the screen
// settings here and reads the graphics quality level.
//
// Values keep their kind: a getter returns the default for a key whose value
// is of another kind, and never converts between kinds.

#include <string>

class PlayerPrefs
{
public:
    // False, with a logged error, when the key or the text is not valid UTF-8;
    // nothing is stored then.
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
};

// Writes pending changes to the disk; the player calls it on pause, resume
// and quit.
void SavePlayerPrefs();
// The player's frame-end step: when a preference was set or deleted since
// the last one, hands the store's contents to its writer thread (the frame
// never waits for the disk), and costs a flag test otherwise. A write that
// failed is logged at the next frame end, once, and stays pending: that
// frame hands it on again, and the next failure is logged only after a
// write has succeeded. A process killed at any moment leaves the last
// store written whole.
void SaveChangedPlayerPrefs();
