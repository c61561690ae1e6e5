#pragma once
// The web request over the platform's web session (Platform/Web): the
// session's events arrive on the main thread, between frames, and grow the
// body buffer here, so the buffer has one writer and reads need no lock.
// The body is a WebBody that the session's worker writes into, so a pump
// copies nothing of it; it holds memory for what arrived, counted in the
// downloads' shared budget (Platform/Web/WebDownloadBudget.h).

#include <cstddef>

#include "PlatformDependent/iPhonePlayer/WWW.h"

// The shell's run loop calls this between frames: the transfers' news
// reaches their requests.
void PumpWebRequests();

// The clock of the transfer-time estimate; GetTimeSinceStartup by default.
typedef double WWWClock();
void SetWWWClock(WWWClock* clock);

// Bodies are sized in 32 bits: a larger one fails as out of memory
// (WebBody::kLargestBody; tests fail growth through SetWebBodyGrowth). One
// that would pass the downloads' budget fails with "WWW: the downloads are
// larger than their memory budget", and its bytes are let go.
const uint32_t kMaxWWWBodySize = 0x7fffffff;
