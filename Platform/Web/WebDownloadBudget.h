#pragma once
// One budget for the memory every download holds together: web bodies as
// they grow, the chunks queued for stream decoders and the data decoded from
// streamed downloads. Memory is reserved from it before it is allocated and
// given back when it is freed. What a download announces (a body's length,
// a stream's decoded size) is claimed whole before it starts; one that does
// not fit waits its turn, one larger than the budget fails. A download
// whose next reservation would pass the budget otherwise fails alone (the
// web request ends with "WWW: the downloads are larger than their memory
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
// Counts as many bytes as fit, at least least and at most most, and returns
// how many; 0 when not even least fit.
size_t ReserveWebDownloadMemoryUpTo(size_t least, size_t most);
// Counts a download's whole announced size ahead (a body's length, a
// stream's decoded size), so that it never fails halfway for memory others
// took; true when it fits with a sixteenth of the budget left over for what
// downloads take as their bytes arrive (bodies without a length, queued
// chunks), so that those waiting for their turn can still take in theirs.
bool ClaimWebDownloadMemory(size_t bytes);
// The largest claim that could ever fit.
uint64_t GetWebDownloadClaimLimit();
void ReleaseWebDownloadMemory(size_t bytes);
// What all downloads hold now.
uint64_t GetWebDownloadMemory();

// The budget; downloads already past a smaller one fail at their next growth.
void SetWebDownloadBudget(uint64_t bytes);
uint64_t GetWebDownloadBudget();
