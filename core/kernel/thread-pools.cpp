// The shared thread pools, empty until the server's start-up creates them.
#include "ovcore-kernel-thread-pools.h"

ThreadPool *g_mainThreadPool = nullptr;
ThreadPool *g_pollerThreadPool = nullptr;
ThreadPool *g_fileTransferThreadPool = nullptr;
