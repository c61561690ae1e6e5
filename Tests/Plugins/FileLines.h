#pragma once
// The lines that a stand-in appended to its file since a test last looked.

#include "Platform/UserDefaults/AtomicFile.h"

#include <string>
#include <vector>

// Whole lines from offset `read` on; `read` moves past them.
inline std::vector<std::string> NewFileLines(const std::string& path, size_t& read)
{
    std::string text;
    ReadWholeFile(path, text);
    std::vector<std::string> lines;
    size_t start = read;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    read = start;
    return lines;
}
