// The items one bulk message of cached values names. A backlog repeats the
// same few items thousands of times in a message, so each is found and
// checked once per message rather than once per element, and looked up
// again in a flat table: one probe or two, no division and no node to
// follow, as every element pays for it.
#pragma once

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

#include <ovuuid.h>

#include <cstdint>
#include <memory>
#include <vector>

struct BulkItem
{
   uuid targetGuid; // as the elements name it: null for the agent's own node
   std::shared_ptr<DataCollectionTarget> target;
   std::shared_ptr<DataCollectionOwner> owner; // the target, as its items' owner
   std::shared_ptr<DCObject> item;
   int type;
   int origin;
   int16_t agentCacheMode;
};

class BulkItemCache
{
   static constexpr uint32_t FREE = UINT32_MAX;
   struct Slot
   {
      uint32_t itemId;
      uint32_t position = FREE; // in m_items
   };
   std::vector<BulkItem> m_items;
   std::vector<Slot> m_slots = std::vector<Slot>(64); // a power of two, never more than half full
   int m_shift = 58;                                  // 64 less the bits of a slot number

   size_t slotOf(uint32_t itemId) const
   {
      size_t mask = m_slots.size() - 1;
      size_t i = static_cast<size_t>((itemId * UINT64_C(0x9E3779B97F4A7C15)) >> m_shift);
      while ((m_slots[i].position != FREE) && (m_slots[i].itemId != itemId))
         i = (i + 1) & mask;
      return i;
   }

   void grow()
   {
      std::vector<Slot> old = std::move(m_slots);
      m_slots.assign(old.size() * 2, Slot{});
      m_shift--;
      for (const Slot &s : old)
         if (s.position != FREE)
            m_slots[slotOf(s.itemId)] = s;
   }

 public:
   // Null when the item was not found yet under this target. Valid until
   // the next add.
   const BulkItem *find(uint32_t itemId, const uuid &targetGuid) const
   {
      const Slot &slot = m_slots[slotOf(itemId)];
      if (slot.position == FREE)
         return nullptr;
      const BulkItem &known = m_items[slot.position];
      return known.targetGuid.equals(targetGuid) ? &known : nullptr;
   }

   // Takes the place of an item of that id found under another target.
   const BulkItem *add(uint32_t itemId, BulkItem &&item)
   {
      Slot &slot = m_slots[slotOf(itemId)];
      if (slot.position != FREE)
         return &(m_items[slot.position] = std::move(item));
      slot = Slot{itemId, static_cast<uint32_t>(m_items.size())};
      m_items.push_back(std::move(item));
      if (m_items.size() * 2 > m_slots.size())
         grow();
      return &m_items.back();
   }
};
