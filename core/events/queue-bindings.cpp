// Linear probing over a table at most half full, whose slots hold the hash
// beside the record: a look-up reads one or two slots of a small array and,
// on a match of the hash, the record's first line.
#include "queue-bindings.h"

#include <cstring>

// The caller passes the hash to both find and add, so it must come from hashOf over the same
// bytes. Growing the table moves the slots only, and the records keep their addresses in the
// blocks.
static const size_t BINDING_BLOCK_SIZE = 1024;
static const size_t INITIAL_SLOTS = 1024;

QueueBindings::QueueBindings() : m_slots(INITIAL_SLOTS, Slot{0, nullptr}) {}

uint32_t QueueBindings::hashOf(const char *selector, size_t length)
{
   uint32_t hash = 2166136261u;
   for (size_t i = 0; i < length; i++)
      hash = (hash ^ static_cast<uint8_t>(selector[i])) * 16777619u;
   return hash;
}

EventQueueBinding *QueueBindings::find(const char *selector, size_t length, uint32_t hash) const
{
   // The mask replaces a modulo because the size is a power of two: it starts at 1024 and only
   // doubles.
   size_t mask = m_slots.size() - 1;
   // The probe has no other bound than an empty slot, which add guarantees by keeping half the
   // table free.
   for (size_t i = hash & mask;; i = (i + 1) & mask)
   {
      const Slot &slot = m_slots[i];
      if (slot.binding == nullptr)
         return nullptr;
      if ((slot.hash == hash) && (slot.binding->length == length) && (memcmp(slot.binding->selector, selector, length) == 0))
         return slot.binding;
   }
}

EventQueueBinding *QueueBindings::acquire()
{
   if (m_free.empty())
   {
      m_blocks.push_back(std::make_unique<EventQueueBinding[]>(BINDING_BLOCK_SIZE));
      // Pushed from last to first, so that pop_back hands out the block from index 0 upwards.
      for (size_t i = BINDING_BLOCK_SIZE; i > 0; i--)
         m_free.push_back(&m_blocks.back()[i - 1]);
   }
   EventQueueBinding *binding = m_free.back();
   m_free.pop_back();
   return binding;
}

void QueueBindings::insert(EventQueueBinding *binding)
{
   size_t mask = m_slots.size() - 1;
   size_t i = binding->hash & mask;
   while (m_slots[i].binding != nullptr)
      i = (i + 1) & mask;
   m_slots[i] = Slot{binding->hash, binding};
}

void QueueBindings::rebuild(size_t capacity)
{
   std::vector<Slot> old(capacity, Slot{0, nullptr});
   // Swapped first, because insert places into m_slots.
   old.swap(m_slots);
   for (const Slot &slot : old)
      if (slot.binding != nullptr)
         insert(slot.binding);
}

EventQueueBinding *QueueBindings::add(const char *selector, size_t length, uint32_t hash)
{
   // With 1024 slots the 512th binding still fits; the 513th doubles the table to 2048.
   if (2 * (m_count + 1) > m_slots.size())
      rebuild(2 * m_slots.size());
   EventQueueBinding *binding = acquire();
   binding->hash = hash;
   binding->length = static_cast<uint32_t>(length);
   // The length must not exceed MAX_SELECTOR_BYTES; no terminator is stored.
   memcpy(binding->selector, selector, length);
   insert(binding);
   m_count++;
   return binding;
}
