// The items one bulk message of cached values names. A backlog repeats the
// same few items thousands of times in a message, so each is found and
// checked once per message rather than once per element.
#pragma once

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

#include <ovuuid.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

struct BulkItem
{
   uuid targetGuid; // as the elements name it: null for the agent's own node
   std::shared_ptr<DataCollectionTarget> target;
   std::shared_ptr<DCObject> item;
   int type;
   int origin;
   int16_t agentCacheMode;
};

class BulkItemCache
{
   std::unordered_map<uint32_t, BulkItem> m_items;

 public:
   // Null when the item was not found yet under this target.
   const BulkItem *find(uint32_t itemId, const uuid &targetGuid) const
   {
      auto it = m_items.find(itemId);
      return ((it != m_items.end()) && it->second.targetGuid.equals(targetGuid)) ? &it->second : nullptr;
   }

   const BulkItem *add(uint32_t itemId, BulkItem &&item) { return &(m_items[itemId] = std::move(item)); }
};
