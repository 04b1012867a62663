// Polls a condition every 10 ms until it holds or the time runs out; true
// when it held.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

template <typename Condition> bool WaitUntil(Condition condition, uint32_t timeoutMs = 5000)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   while (!condition())
   {
      if (std::chrono::steady_clock::now() >= deadline)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return true;
}
