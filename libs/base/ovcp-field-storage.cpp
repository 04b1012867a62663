// Storage behind OVCPMessage's fields: value bytes inline or on the heap, and the open-addressing
// index from field id to position.
#include "ovcp-field-storage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{
// Value bytes sit inside the object while they fit INLINE_CAPACITY and move to an owned heap block
// beyond that, with m_capacity deciding which of the two is live. The index is a linear-probing
// table from field id to position, in which a position of NONE marks a free slot. Both ways of
// adding go through slotForAdd(), which grows the table by rebuild() before it can pass half load.
constexpr size_t MIN_INDEX_SLOTS = 64;

// Smallest power of two holding fields at no more than half load.
size_t SlotsFor(size_t fields)
{
   // 32 fields give 64 slots, 33 give 128. The power of two lets callers wrap a slot number with a
   // mask.
   size_t slots = MIN_INDEX_SLOTS;
   while (slots < fields * 2)
      slots *= 2;
   return slots;
}
} // namespace

OVCPFieldBytes::OVCPFieldBytes(const OVCPFieldBytes &other)
{
   assign(other.data(), other.data() + other.size());
}

OVCPFieldBytes::OVCPFieldBytes(OVCPFieldBytes &&other) noexcept
{
   *this = std::move(other);
}

OVCPFieldBytes &OVCPFieldBytes::operator=(const OVCPFieldBytes &other)
{
   if (this != &other)
      assign(other.data(), other.data() + other.size());
   return *this;
}

OVCPFieldBytes &OVCPFieldBytes::operator=(OVCPFieldBytes &&other) noexcept
{
   if (this == &other)
      return *this;
   release();
   if (other.isInline())
   {
      memcpy(m_inline, other.m_inline, other.m_size);
   }
   else
   {
      m_heap = other.m_heap;
      m_capacity = other.m_capacity;
      // The block now belongs to this object, so the source goes back to inline; otherwise a later
      // release() of it would delete the same block.
      other.m_capacity = INLINE_CAPACITY;
   }
   m_size = other.m_size;
   other.m_size = 0;
   return *this;
}

void OVCPFieldBytes::release()
{
   if (!isInline())
      delete[] m_heap;
   m_capacity = INLINE_CAPACITY;
   m_size = 0;
}

// Beyond what a field's 32-bit length can carry.
static uint32_t CheckedFieldSize(size_t size)
{
   if (size > UINT32_MAX)
      throw std::length_error("OVCP field value longer than 4 GB");
   return static_cast<uint32_t>(size);
}

void OVCPFieldBytes::resize(size_t newSize)
{
   uint32_t size = CheckedFieldSize(newSize);
   if (size > m_capacity)
   {
      // Doubling is done in 64 bits and capped, so it cannot wrap: growing from 100 to 101 bytes
      // allocates 200.
      uint32_t capacity = std::max(size, static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(m_capacity) * 2, UINT32_MAX)));
      auto bytes = new uint8_t[capacity];
      memcpy(bytes, data(), m_size);
      // release() zeroes m_size, so the length is saved across it.
      uint32_t kept = m_size;
      release();
      m_heap = bytes;
      m_capacity = capacity;
      m_size = kept;
   }
   if (size > m_size)
      memset(data() + m_size, 0, size - m_size);
   m_size = size;
}

void OVCPFieldBytes::assign(const uint8_t *first, const uint8_t *last)
{
   uint32_t size = CheckedFieldSize(static_cast<size_t>(last - first));
   if (size > m_capacity)
   {
      // Allocating before release() leaves the old value intact if new throws. The old bytes are
      // not copied, as they are about to be replaced.
      auto bytes = new uint8_t[size];
      release();
      m_heap = bytes;
      m_capacity = size;
   }
   // memmove allows the source to overlap this object's own bytes.
   if (size > 0)
      memmove(data(), first, size);
   m_size = size;
}

void OVCPFieldIndex::clear()
{
   // Swapping with an empty vector gives the memory back, which clear() on the vector would not.
   std::vector<Slot>().swap(m_slots);
   m_count = 0;
}

void OVCPFieldIndex::reserve(size_t fields)
{
   size_t slots = SlotsFor(fields);
   if (slots > m_slots.size())
      rebuild(slots);
}

void OVCPFieldIndex::rebuild(size_t slots)
{
   std::vector<Slot> old(slots, Slot{0, NONE});
   old.swap(m_slots);
   // Ends as 32 minus log2 of slots, for example 26 for 64 slots.
   m_shift = 32;
   for (size_t n = slots; n > 1; n /= 2)
      m_shift--;
   size_t mask = slots - 1;
   for (const Slot &slot : old)
   {
      if (slot.position == NONE)
         continue;
      size_t i = slotOf(slot.id);
      while (m_slots[i].position != NONE)
         i = (i + 1) & mask;
      m_slots[i] = slot;
   }
}

// The slot holding id, or the free one where it would go, with room for one more.
size_t OVCPFieldIndex::slotForAdd(uint32_t id)
{
   // At least half the slots stay free, so the probe below ends. With 64 slots the 33rd addition
   // rebuilds to 128.
   if ((m_count + 1) * 2 > m_slots.size())
      rebuild(SlotsFor(m_count + 1));
   size_t mask = m_slots.size() - 1;
   size_t i = slotOf(id);
   while (m_slots[i].position != NONE && m_slots[i].id != id)
      i = (i + 1) & mask;
   return i;
}

// An id already present keeps its old position, whereas place() overwrites it with the new one.
uint32_t OVCPFieldIndex::findOrAdd(uint32_t id, uint32_t position)
{
   Slot &slot = m_slots[slotForAdd(id)];
   if (slot.position != NONE)
      return slot.position;
   slot = Slot{id, position};
   m_count++;
   return position;
}

bool OVCPFieldIndex::place(uint32_t id, uint32_t position)
{
   Slot &slot = m_slots[slotForAdd(id)];
   bool added = (slot.position == NONE);
   if (added)
      m_count++;
   slot = Slot{id, position};
   return added;
}
