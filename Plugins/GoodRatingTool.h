#pragma once
// The rating prompt: an alert that asks the player to rate the game, in
// French or English. While it is up the player is paused; the rating button
// opens the maker's rating page; either answer resumes the player and the
// prompt is gone. Offered for a host to use: nothing in the game shows it.
// Main thread.

#include <cstddef>

class GoodRatingTool
{
public:
    // Button indices of the alert.
    enum
    {
        kNoThanksButton = 0,
        kRateButton = 1,
    };

    // Shows a new prompt (French when french is non-zero); it lives until answered.
    static void ShowGoodRatingTool(int french);
    // The alert's answer to the prompt shown first; false when none is up.
    // Closing the alert's screen ("done") answers "no thanks".
    static bool AlertViewClickedButtonAtIndex(size_t buttonIndex);
    static size_t GetShownCount();

private:
    static bool Answer(unsigned id, size_t buttonIndex);
};

// The maker's page for rating the game.
const char* const kGoodRatingPageAddress = "https://quillmoor.example/rate";
