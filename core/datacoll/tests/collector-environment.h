// The data collector of a started server, for the test programs whose items
// the real poller polls: it runs from the program's start to its end.
#pragma once

#include "kernel/config-internal.h"
#include "server/server-internal.h"

#include <ovcore-datacoll.h>
#include <ovshutdown.h>

#include <gtest/gtest.h>

#include <csignal>

class CollectorEnvironment : public testing::Environment
{
 public:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      ConfigCache().store(L"ThreadPool.DataCollector.BaseSize", L"4");
      ConfigCache().store(L"ThreadPool.DataCollector.MaxSize", L"16");
      SetServerStartupCompleted();
      InitDataCollector();
   }
   void TearDown() override
   {
      InitiateProcessShutdown();
      ShutdownCacheLoaderQueue();
      ShutdownDataCollector();
   }
};
