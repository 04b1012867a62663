// An event's named parameters, in the order they were given. Names and
// values live in one block with their offsets, so an event costs one
// allocation for all of them however many there are: events are made on
// the posting threads and freed on the event log writer's, where many
// small blocks cost more than the rest of the event's road.
//
// Thread-safety: none; it belongs to its event. Names and values are never
// null (a null given is stored as empty); a pointer read stays valid until
// the next change.
#pragma once

#include <cstddef>
#include <cstdint>

class EventParameters
{
 public:
   EventParameters() = default;
   EventParameters(const EventParameters &src);
   EventParameters &operator=(const EventParameters &) = delete;
   ~EventParameters();

   int size() const { return m_count; }
   const wchar_t *getName(int index) const { return text() + entries()[index].name; }
   const wchar_t *getValue(int index) const { return text() + entries()[index].value; }
   // -1 when none has that name.
   int indexOfNameIgnoreCase(const wchar_t *name) const;

   void add(const wchar_t *name, const wchar_t *value);
   // The name is kept when null; nothing for an index out of range.
   void replace(int index, const wchar_t *name, const wchar_t *value);

 private:
   // Offsets in characters from the start of the text.
   struct Entry
   {
      uint32_t name;
      uint32_t value;
   };

   // The entries, then the text, in one allocation.
   void *m_block = nullptr;
   int m_count = 0;
   int m_capacity = 0;
   size_t m_textUsed = 0;
   size_t m_textCapacity = 0;

   Entry *entries() const { return static_cast<Entry *>(m_block); }
   wchar_t *text() const { return reinterpret_cast<wchar_t *>(entries() + m_capacity); }
   static size_t blockSize(int capacity, size_t textCapacity);
   static void *allocateBlock(int capacity, size_t textCapacity);
   uint32_t appendText(const wchar_t *s);
   uint32_t appendText(const wchar_t *s, size_t length);
   // A block left behind by a move, with the size it was asked for.
   struct LeftBlock
   {
      void *block = nullptr;
      size_t size = 0;
   };
   // Room for one more entry and that many more characters. A new block
   // holds only the texts still in use, so replaced ones are dropped; the
   // old one is answered for the caller to free once it has copied the
   // texts it was given, which may lie in it (none when nothing moved).
   LeftBlock makeRoom(size_t characters);
   LeftBlock moveInto(int capacity, size_t textCapacity);
};
