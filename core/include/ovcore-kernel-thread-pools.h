// The shared thread pools every subsystem queues its work on: "MAIN" for
// short tasks, "POLLERS" for the object pollers and "FILE-TRANSFER" for file
// transfers. The server's start-up creates them once the configuration can
// be read; null until then, and "MAIN" again after the shutdown destroyed it.
//
// Thread-safety: set by the start-up and the shutdown only, read without a
// lock in between.
#pragma once

class ThreadPool;

extern ThreadPool *g_mainThreadPool;
extern ThreadPool *g_pollerThreadPool;
extern ThreadPool *g_fileTransferThreadPool;
