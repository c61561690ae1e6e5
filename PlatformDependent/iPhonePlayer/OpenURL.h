#pragma once
// Opening a URL outside the player: the desktop's opener (xdg-open) gets it
// as its one argument, spawned without a shell. Only http, https and mailto
// URLs are handed over.

#include <string>

bool IsOpenableURL(const std::string& url);
// False, logged, for a URL that is not openable or an opener that cannot start.
bool OpenURL(const std::string& url);
