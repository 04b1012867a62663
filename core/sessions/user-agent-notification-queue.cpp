// The client thread pool as the queue of user agent notification distributions.
#include "ovcore-config-tools-user-agent.h"
#include "ovcore-sessions.h"

#include <ovthreadpool.h>

static void QueueOnClientPool(std::function<void()> task)
{
   if (g_clientThreadPool != nullptr)
      ThreadPoolExecuteTask(g_clientThreadPool, std::move(task));
   else
      task();
}

static const bool s_queueRegistered = (SetUserAgentNotificationQueue(QueueOnClientPool), true);
