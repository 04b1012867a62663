// OVSL_Stack: the virtual machine's stacks (data values, call frames, try
// frames): a plain array with amortised growth in steps of 128 entries, so a
// push or pop is an index change in the common case.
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

   T *m_data;
   int m_size;
   int m_capacity;

   void grow()
   {
      int capacity = m_capacity + GROWTH;
      T *data = MemReallocArray(m_data, static_cast<size_t>(capacity));
      if (data == nullptr)
         throw std::bad_alloc();
      m_data = data;
      m_capacity = capacity;
   }

 public:
   OVSL_Stack() : m_data(nullptr), m_size(0), m_capacity(0) {}
   OVSL_Stack(const OVSL_Stack &) = delete;
   OVSL_Stack &operator=(const OVSL_Stack &) = delete;
   ~OVSL_Stack() { MemFree(m_data); }

   void push(const T &entry)
   {
      if (m_size == m_capacity)
         grow();
      m_data[m_size++] = entry;
   }
   // The caller checks size() first.
   T pop() { return m_data[--m_size]; }
   T &peek() { return m_data[m_size - 1]; }
   // Entry at a distance from the top: 0 is the top.
   T &pick(int distance) { return m_data[m_size - 1 - distance]; }
   // The topmost count entries, deepest first.
   T *top(int count) { return m_data + m_size - count; }
   void drop(int count) { m_size -= count; }

   int size() const { return m_size; }
   bool isEmpty() const { return m_size == 0; }
   T &at(int index) { return m_data[index]; }
   void clear() { m_size = 0; }
};
