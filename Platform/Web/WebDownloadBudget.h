#pragma once
// One budget for the memory every download holds together: web bodies as
// they grow and the data decoded from streamed downloads. Memory is reserved
// from it before it is allocated and given back when it is freed; a
// download whose next reservation would pass the budget fails (the web
// request ends with "WWW: the downloads are larger than their memory
// budget") and frees what it held. Any thread.
//
// The default, 512 MB, is above what the game downloads at once (a streamed
// level decodes to at most 128 MB) and below what a device could hold; a
// server that never stops sending, or many requests at once, stop there.

#include <cstddef>
#include <cstdint>

const uint64_t kDefaultWebDownloadBudget = uint64_t(512) << 20;

// True, and the bytes counted, when they fit within the budget.
bool ReserveWebDownloadMemory(size_t bytes);
void ReleaseWebDownloadMemory(size_t bytes);
// What all downloads hold now.
uint64_t GetWebDownloadMemory();

// The budget; downloads already past a smaller one fail at their next growth.
void SetWebDownloadBudget(uint64_t bytes);
uint64_t GetWebDownloadBudget();
