#pragma once
// The web request over the platform's web session (Platform/Web): the
// session's events arrive on the main thread, between frames, and grow the
// body buffer here, so the buffer has one writer and reads need no lock.

#include <cstddef>

#include "PlatformDependent/iPhonePlayer/WWW.h"

// The shell's run loop calls this between frames: the transfers' news
// reaches their requests.
void PumpWebRequests();

// The clock of the transfer-time estimate; GetTimeSinceStartup by default.
typedef double WWWClock();
void SetWWWClock(WWWClock* clock);

// How the body buffer grows (std::realloc by default); a null result fails
// the request as out of memory.
typedef void* WWWReallocate(void* block, size_t size);
void SetWWWReallocate(WWWReallocate* reallocate);

// Bodies are sized in 32 bits: a larger one fails as out of memory.
const uint32_t kMaxWWWBodySize = 0x7fffffff;
