// A time-out that spans several waits of the WebSocket client: each wait
// takes what is left of it.
#pragma once

#include <chrono>
#include <cstdint>

class WebSocketDeadline
{
 public:
   explicit WebSocketDeadline(uint32_t timeoutMs) : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}
   uint32_t remaining() const
   {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now()).count();
      return (left > 0) ? static_cast<uint32_t>(left) : 0;
   }

 private:
   std::chrono::steady_clock::time_point m_end;
};
