// OVSL_Stack: the virtual machine's stacks (data values, call frames, try
// frames): a plain array with amortised growth in steps of 128 entries, so a
// push or pop is a pointer step in the common case.
//
// The stack keeps a pointer past its top entry rather than a count: a push
// or pop then reads one field for the position instead of the array and an
// index, and the instruction loop does several per instruction.
//
// The stack holds plain entries and never owns what they point to: the VM
// releases the values it pops. Not thread-safe: a stack belongs to its VM.
#pragma once

#include <ovtypes.h>
#include <new>
#include <type_traits>

template <typename T> class OVSL_Stack
{
   static_assert(std::is_trivially_copyable<T>::value, "stack entries are plain records");
   static constexpr int GROWTH = 128;

   T *m_top;   // past the topmost entry
   T *m_limit; // past the last entry there is room for
   T *m_data;

   void grow()
   {
      int size = this->size();
      int capacity = static_cast<int>(m_limit - m_data) + GROWTH;
      T *data = MemReallocArray(m_data, static_cast<size_t>(capacity));
      if (data == nullptr)
         throw std::bad_alloc();
      m_data = data;
      m_top = data + size;
      m_limit = data + capacity;
   }

 public:
   OVSL_Stack() : m_top(nullptr), m_limit(nullptr), m_data(nullptr) {}
   OVSL_Stack(const OVSL_Stack &) = delete;
   OVSL_Stack &operator=(const OVSL_Stack &) = delete;
   ~OVSL_Stack() { MemFree(m_data); }

   void push(const T &entry)
   {
      if (m_top == m_limit)
         grow();
      *m_top++ = entry;
   }
   // The caller made sure of the room: size() below capacity().
   void pushWithinRoom(const T &entry) { *m_top++ = entry; }
   // The caller checks size() first.
   T pop() { return *--m_top; }
   T &peek() { return m_top[-1]; }
   // Entry at a distance from the top: 0 is the top.
   T &pick(int distance) { return m_top[-1 - distance]; }
   // The topmost count entries, deepest first.
   T *top(int count) { return m_top - count; }
   void drop(int count) { m_top -= count; }

   int size() const { return static_cast<int>(m_top - m_data); }
   int capacity() const { return static_cast<int>(m_limit - m_data); }
   bool isEmpty() const { return m_top == m_data; }
   T &at(int index) { return m_data[index]; }
   void clear() { m_top = m_data; }
};
