// Work handed on to a poller worker, or done at once when there is no pool or the server is
// shutting down.
#include "ovcore-objects-poller-handoff.h"

#include "ovcore-kernel-thread-pools.h"

#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <utility>

void ContinueOnPollerWorker(std::function<void()> task)
{
   ThreadPool *pool = g_pollerThreadPool;
   if ((pool == nullptr) || IsServerFlagSet(AF_SHUTDOWN))
      task();
   else
      ThreadPoolExecuteTask(pool, std::move(task));
}
