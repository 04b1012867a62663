// Work that a callback off the "POLLERS" pool (such as an echo answer)
// hands on to a poller worker, so that its own thread stays free.
//
// Thread-safety: any thread.
#pragma once

#include <functional>

// Runs the task on a "POLLERS" worker; on the calling thread when there is
// no pool or the server shuts down, since a pool being stopped takes no
// more work.
void ContinueOnPollerWorker(std::function<void()> task);
