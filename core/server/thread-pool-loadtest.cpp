// The console's load test of a thread pool: a number of tasks, each sleeping up to half a second.
#include "ovcore-server-stats.h"

#include <ovlog.h>
#include <ovrandom.h>
#include <ovsrvconsole.h>
#include <ovthread.h>
#include <ovthreadpool.h>

static constexpr uint32_t MAX_TASK_DURATION_MS = 500;

static uint32_t RandomTaskDuration()
{
   uint32_t random;
   GenerateRandomBytes(&random, sizeof(random));
   return random % (MAX_TASK_DURATION_MS + 1);
}

static void RunTestTask(int number)
{
   ThreadSleepMs(RandomTaskDuration());
   ovlog_debug_tag(L"threads.pool", 6, L"Test task #%d completed", number + 1);
}

void RunThreadPoolLoadTest(const wchar_t *poolName, int count, ServerConsole *console)
{
   ThreadPool *pool = ThreadPoolGetByName(poolName);
   if (pool == nullptr)
   {
      console->write(L"Invalid thread pool name");
      return;
   }
   console->printf(L"Starting %d test tasks in thread pool %ls\n", count, poolName);
   for (int i = 0; i < count; i++)
      ThreadPoolExecute(pool, RunTestTask, i);
}
