// Storage behind OVCPMessage's fields. Lists of records make messages of
// tens of thousands of fields, so decoding one must not allocate per field:
// short values (GUIDs, addresses, most texts) live inside the field, and the
// index from field id to position is one open-addressing table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The bytes of one field: up to INLINE_CAPACITY in place, longer ones on
// the heap. A field's length travels in 32 bits, and so is it kept.
class OVCPFieldBytes
{
   static constexpr uint32_t INLINE_CAPACITY = 16;

   uint32_t m_size = 0;
   uint32_t m_capacity = INLINE_CAPACITY;
   union
   {
      uint8_t m_inline[INLINE_CAPACITY];
      uint8_t *m_heap;
   };

   bool isInline() const { return m_capacity == INLINE_CAPACITY; }
   void release();

 public:
   OVCPFieldBytes() {}
   OVCPFieldBytes(const OVCPFieldBytes &other);
   OVCPFieldBytes(OVCPFieldBytes &&other) noexcept;
   OVCPFieldBytes &operator=(const OVCPFieldBytes &other);
   OVCPFieldBytes &operator=(OVCPFieldBytes &&other) noexcept;
   ~OVCPFieldBytes() { release(); }

   uint8_t *data() { return isInline() ? m_inline : m_heap; }
   const uint8_t *data() const { return isInline() ? m_inline : m_heap; }
   size_t size() const { return m_size; }
   bool empty() const { return m_size == 0; }
   uint8_t &operator[](size_t i) { return data()[i]; }
   const uint8_t &operator[](size_t i) const { return data()[i]; }

   void clear() { m_size = 0; }
   // Bytes that fit in place into a value that never held any, copied as
   // one block of SHORT_SIZE: first has that many readable.
   static constexpr uint32_t SHORT_SIZE = INLINE_CAPACITY;
   void assignShortToFresh(const uint8_t *first, uint32_t size)
   {
      memcpy(m_inline, first, SHORT_SIZE);
      m_size = size;
   }
   // Bytes added by growing are zero.
   void resize(size_t size);
   void assign(const uint8_t *first, const uint8_t *last);
   void assign(const char *first, const char *last)
   {
      assign(reinterpret_cast<const uint8_t *>(first), reinterpret_cast<const uint8_t *>(last));
   }
};

// Field id to position in the message's field list. Inactive (and free)
// until reserve or the first add.
class OVCPFieldIndex
{
 public:
   static constexpr uint32_t NONE = UINT32_MAX;

   bool isActive() const { return !m_slots.empty(); }
   void clear();
   // Room for that many fields without growing.
   void reserve(size_t fields);

   uint32_t find(uint32_t id) const
   {
      if (m_slots.empty())
         return NONE;
      size_t mask = m_slots.size() - 1;
      for (size_t i = slotOf(id);; i = (i + 1) & mask)
      {
         const Slot &slot = m_slots[i];
         if (slot.position == NONE || slot.id == id)
            return slot.position;
      }
   }

   // The position of id; when absent, id is added at position, which is returned.
   uint32_t findOrAdd(uint32_t id, uint32_t position);
   // id now at position, added or moved there; false when it was there before elsewhere.
   bool place(uint32_t id, uint32_t position);

 private:
   struct Slot
   {
      uint32_t id;
      uint32_t position;
   };
   // Never more than half full, so every probe ends at a free slot.
   std::vector<Slot> m_slots;
   size_t m_count = 0;
   int m_shift = 26; // 32 less the bits of a slot number

   // Ids that follow each other (a record's fields) share a cache line of
   // slots: groups of eight ids are spread by a multiplicative hash, and an
   // id's place in its group is kept.
   static constexpr int GROUP_BITS = 3;
   size_t slotOf(uint32_t id) const
   {
      uint32_t group = static_cast<uint32_t>((id >> GROUP_BITS) * UINT32_C(0x9E3779B1)) >> (m_shift + GROUP_BITS);
      return (static_cast<size_t>(group) << GROUP_BITS) | (id & ((1u << GROUP_BITS) - 1));
   }
   void rebuild(size_t slots);
   size_t slotForAdd(uint32_t id);
};
