// The "AGENT" pool of a test program that talks to agents: one for the whole
// program, as in the server. The socket poller outlives every test, so a
// connection a test has let go may still hand work to the pool after its
// test has ended; a pool freed or swapped at a test's end would then be used
// after it was gone.
#pragma once

#include <ovsrvagent.h>
#include <ovthreadpool.h>

inline ThreadPool *ProcessAgentPool()
{
   static ThreadPool *pool = ThreadPoolCreate(L"AGENT", 2, 16);
   return pool;
}
