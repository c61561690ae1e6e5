#pragma once
// Opening a URL outside the player: the desktop's opener (xdg-open) gets it
// as its one argument, spawned without a shell. Only http, https and mailto
// URLs are handed over.

#include <string>

bool IsOpenableURL(const std::string& url);
// False, logged, for a URL that is not openable or an opener that cannot start.
bool OpenURL(const std::string& url);

// The opener a checked URL goes to: null (the default) spawns xdg-open;
// tests record the URLs instead. Main thread.
typedef bool (*URLOpener)(const std::string& url);
void SetURLOpener(URLOpener opener);
