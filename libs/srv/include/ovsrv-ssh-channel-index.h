// Which handler receives the data of each SSH channel that an agent relays
// for this server. The agent connection owns one and guards it with its own
// reader/writer lock.
//
// Not thread-safe by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

// Data (size > 0) or the close notice (null, 0) of one channel.
typedef std::function<void(const uint8_t *data, size_t size, bool errorIndicator)> SSHChannelDataHandler;

class SSHChannelCallbackIndex
{
   std::unordered_map<uint32_t, SSHChannelDataHandler> m_handlers;

 public:
   void add(uint32_t channelId, SSHChannelDataHandler handler) { m_handlers[channelId] = std::move(handler); }
   void remove(uint32_t channelId) { m_handlers.erase(channelId); }
   // A copy, or an empty handler when none is registered.
   SSHChannelDataHandler get(uint32_t channelId) const
   {
      auto it = m_handlers.find(channelId);
      return (it != m_handlers.end()) ? it->second : SSHChannelDataHandler();
   }
};
