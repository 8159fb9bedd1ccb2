// Worker threads kept between parallel runs: on some systems starting a
// thread costs 50 to 150 microseconds, which a small analysis (a few
// milliseconds, several parallel runs) would pay eight times per run.
#pragma once
#include <functional>

namespace varnholt::engine {

// Runs body() once on each of up to `wanted` worker threads and calls
// waiting() every `tick` milliseconds until all of them have returned.
// With callerToo, the calling thread runs it as well, before it waits.
// Idle workers are reused, missing ones started; when the system starts no
// more, fewer run it. Returns how many workers ran it. body must not throw.
// Any thread may call this, several at once; a forked child starts its own
// workers.
int runOnWorkers(int wanted, const std::function<void()>& body, bool callerToo, const std::function<void()>& waiting,
                 int tick);

}  // namespace varnholt::engine
