// The parallel event processor's bindings of selector values to workers:
// the records and the table that finds a record by its selector bytes.
//
// The dispatcher looks a binding up for every event, so the table keeps
// each value's hash beside its record (a miss costs no visit to the
// record), and a record's first cache line holds what the dispatcher reads
// and writes for an event, with the first bytes of the value.
//
// Thread-safety: the dispatcher's alone. Records come from blocks of 1024
// and return to a free list; a record stays where it is while it is bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct EventProcessingWorker;

static const size_t MAX_SELECTOR_BYTES = 128;

struct EventQueueBinding
{
   uint32_t hash;
   uint32_t length;
   EventProcessingWorker *worker;
   // The place of the binding's last event among the events handed or
   // staged for its worker (numbered from 1 in the order the worker takes
   // them): once the worker has finished that many, none is pending.
   uint64_t lastEvent;
   char selector[MAX_SELECTOR_BYTES];
};

class QueueBindings
{
 public:
   QueueBindings();

   // Null when the value has no binding.
   EventQueueBinding *find(const char *selector, size_t length, uint32_t hash) const;
   // A new record for the value, in the table; its worker and last event
   // are the caller's to set.
   EventQueueBinding *add(const char *selector, size_t length, uint32_t hash);
   // Takes out every binding for which drop(binding) is true, after drop
   // has seen it.
   template <typename Drop> void removeIf(Drop drop);

   // FNV-1a over the selector bytes.
   static uint32_t hashOf(const char *selector, size_t length);

 private:
   struct Slot
   {
      uint32_t hash;
      EventQueueBinding *binding;
   };

   std::vector<Slot> m_slots;
   size_t m_count = 0;
   std::vector<std::unique_ptr<EventQueueBinding[]>> m_blocks;
   std::vector<EventQueueBinding *> m_free;

   EventQueueBinding *acquire();
   void insert(EventQueueBinding *binding);
   void rebuild(size_t capacity);
};

template <typename Drop> void QueueBindings::removeIf(Drop drop)
{
   size_t before = m_count;
   for (Slot &slot : m_slots)
   {
      if ((slot.binding == nullptr) || !drop(slot.binding))
         continue;
      m_free.push_back(slot.binding);
      slot.binding = nullptr;
      m_count--;
   }
   // Open addressing: the survivors are placed anew, so that no chain of
   // theirs runs through an emptied slot.
   if (m_count != before)
      rebuild(m_slots.size());
}
