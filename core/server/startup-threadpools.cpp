// The kernel's thread pools: created once the configuration variables can be
// read, destroyed at the end of the shutdown after every user of them stopped.
#include "ovcore-kernel-configvars.h"
#include "ovcore-server.h"
#include "server-internal.h"

#include <ovlog.h>
#include <ovsrvagent.h>

static const size_t POLLER_STACK_SIZE = 256 * 1024;

static ThreadPool *CreatePool(const wchar_t *name, const wchar_t *baseSizeVariable, int baseSize, const wchar_t *maxSizeVariable,
                              int maxSize, size_t stackSize = 0)
{
   return ThreadPoolCreate(name, ConfigReadInt(baseSizeVariable, baseSize), ConfigReadInt(maxSizeVariable, maxSize), stackSize);
}

void CreateServerThreadPools()
{
   ovlog_debug_tag(L"startup", 2, L"Creating thread pools");
   g_mainThreadPool = CreatePool(L"MAIN", L"ThreadPool.Main.BaseSize", 8, L"ThreadPool.Main.MaxSize", 256);
   g_agentConnectionThreadPool = CreatePool(L"AGENT", L"ThreadPool.Agent.BaseSize", 32, L"ThreadPool.Agent.MaxSize", 256);
   g_pollerThreadPool = CreatePool(L"POLLERS", L"ThreadPool.Poller.BaseSize", 10, L"ThreadPool.Poller.MaxSize", 250, POLLER_STACK_SIZE);
   g_fileTransferThreadPool = CreatePool(L"FILE-TRANSFER", L"ThreadPool.FileTransfer.BaseSize", 2, L"ThreadPool.FileTransfer.MaxSize", 16);
}

static void DestroyPool(ThreadPool **pool)
{
   if (*pool != nullptr)
      ThreadPoolDestroy(*pool);
   *pool = nullptr;
}

// "CLIENT" belongs to the client sessions, which do not outlive the kernel.
void DestroyServerThreadPools()
{
   ThreadPool *clientPool = ThreadPoolGetByName(L"CLIENT");
   DestroyPool(&clientPool);
   DestroyPool(&g_agentConnectionThreadPool);
   DestroyPool(&g_mainThreadPool);
}
