// The server's "MAIN" pool for the length of a test, for the work that
// objects queue on it; destroying it waits for what was queued.
#pragma once

#include <ovcore-server.h>
#include <ovthreadpool.h>

struct MainPoolRun
{
   MainPoolRun() { g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2); }
   ~MainPoolRun()
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
   }
   MainPoolRun(const MainPoolRun &) = delete;
   MainPoolRun &operator=(const MainPoolRun &) = delete;
};
