#pragma once
// The player's one copy buffer: the text the immediate-mode GUI copies and
// pastes (UTF-8). It lives in the process only; nothing is exchanged with
// the desktop's clipboard. Main thread only.

#include <string>

std::string GetCopyBuffer();
void SetCopyBuffer(const std::string& text);
