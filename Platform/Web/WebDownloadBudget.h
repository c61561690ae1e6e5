#pragma once
// One budget for the memory every download holds together: web bodies as
// they grow, the chunks queued for stream decoders and the data decoded from
// streamed downloads. Memory is reserved from it before it is allocated and
// given back when it is freed. Any thread.
//
// What a body announces (its length) is a claim: a place in line, not held
// memory. A claim is admitted when it fits beside what all downloads hold
// and what the live claims before it still expect; one that does not fit
// waits its turn, one larger than the budget fails. The part of an admitted
// claim its body does not hold yet stays kept for it while the body fills at
// a pace that would complete it within its deadline (after a second's
// start): a length that lies, its body trickling, loses what it kept and
// holds only the bytes that arrived, so honest downloads behind it are
// served. What a body holds is charged as it grows; a growth that would
// pass the budget, beside what live claims keep, fails that download alone
// (the web request ends with "WWW: the downloads are larger than their
// memory budget") and frees what it held.
//
// The default, 512 MB, is above what the game downloads at once (a streamed
// level decodes to at most 128 MB) and below what a device could hold; a
// server that never stops sending, or many requests at once, stop there.

#include <cstddef>
#include <cstdint>

const uint64_t kDefaultWebDownloadBudget = uint64_t(512) << 20;

// A body's admitted claim (WebBody); opaque.
struct WebDownloadClaim;

// True, and the bytes counted, when they fit within the budget beside what
// live claims keep.
bool ReserveWebDownloadMemory(size_t bytes);
// Counts as many bytes as fit, at least least and at most most, and returns
// how many; 0 when not even least fit. With the download's own claim, what
// that claim keeps is room for it, and what is counted fills it.
size_t ReserveWebDownloadMemoryUpTo(size_t least, size_t most, WebDownloadClaim* own = nullptr);
// Counts bytes held at once (a stream's decoded size, announced inside its
// data, which a decoder allocates as it goes): true when they fit with a
// sixteenth of the budget left over for what downloads take as their bytes
// arrive (bodies without a length, queued chunks), beside what live claims
// keep, so that those waiting for their turn can still take in theirs.
bool ClaimWebDownloadMemory(size_t bytes);
// A body's place in line for an announced length of bytes, to arrive within
// seconds: admitted, when it fits as ClaimWebDownloadMemory's bytes would;
// null when it must wait. Holds nothing: the body's growth is charged.
WebDownloadClaim* ClaimWebDownloadPlace(size_t bytes, double seconds);
// The claim leaves the line (its body ended or went); null is ignored.
void LeaveWebDownloadLine(WebDownloadClaim* claim);
// The largest claim that could ever fit.
uint64_t GetWebDownloadClaimLimit();
void ReleaseWebDownloadMemory(size_t bytes);
// What all downloads hold now (claims not yet filled are not held).
uint64_t GetWebDownloadMemory();

// The budget; downloads already past a smaller one fail at their next growth.
void SetWebDownloadBudget(uint64_t bytes);
uint64_t GetWebDownloadBudget();
