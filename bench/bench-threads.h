// Work spread over a number of threads of the benchmark's own.
#pragma once

#include <thread>
#include <vector>

// Runs body(t) for t = 0 .. threads - 1, each on a thread of its own, and
// waits for them all.
template <typename Body> void OnThreads(int threads, Body body)
{
   std::vector<std::thread> running;
   for (int t = 0; t < threads; t++)
      running.emplace_back(body, t);
   for (std::thread &thread : running)
      thread.join();
}
