// OVSL_Array: the language's sparse array, indexed by any int32 number
// (negative ones and gaps included). While its indexes follow each other,
// as they mostly do, the array keeps a plain vector of elements, the one at
// index i at i - minIndex, so a read is one load; the first gap turns it
// into a vector of {index, element} pairs kept sorted by index, which it
// stays for the rest of its life.
//
// The array owns its elements through their reference counts and releases
// them to the manager given at construction. handleCount counts the value
// handles that refer to the array (the copy-on-write test); the array is
// deleted when the last handle goes. Not thread-safe.
#pragma once

#include "ovsl-value.h"

class StringBuffer;
class StringList;
class StringSet;

struct OVSL_ArrayElement
{
   int32_t index;
   OVSL_Value *value;
};

class OVSL_Array
{
   static constexpr int PREFETCH_DISTANCE = 4;

   OVSL_ValueManager *m_vm;
   int32_t m_handleCount;
   bool m_nested;
   bool m_sparse;
   int32_t m_size;
   int32_t m_allocated;
   int32_t m_firstIndex; // the index at position 0 while not sparse
   union
   {
      OVSL_Value **m_elements;   // while not sparse
      OVSL_ArrayElement *m_pairs; // once sparse
   };

   // Distance of the index from the first one; it lies in 0 to size-1 for
   // an index present in a dense array.
   int64_t offsetOf(int index) const { return static_cast<int64_t>(index) - m_firstIndex; }
   // Position of the index, or -1.
   int findPosition(int index) const
   {
      if (!m_sparse)
      {
         uint32_t offset = static_cast<uint32_t>(index) - static_cast<uint32_t>(m_firstIndex);
         return (offset < static_cast<uint32_t>(m_size)) ? static_cast<int>(offset) : -1;
      }
      return searchPosition(index);
   }
   OVSL_Value *&slotAt(int position) const { return m_sparse ? m_pairs[position].value : m_elements[position]; }
   int searchPosition(int index) const;
   int lowerBound(int index) const;
   void reserve(OVSL_Value *value);
   void makeSparse(OVSL_Value *value);
   void storeDense(int index, OVSL_Value *value);
   void storePair(int position, int index, OVSL_Value *value);
   OVSL_Value *withoutCycle(OVSL_Value *value);

 public:
   explicit OVSL_Array(OVSL_ValueManager *vm);
   // Same indexes, a copy of every element (nested containers are shared).
   OVSL_Array(const OVSL_Array &src);
   // One string element per entry, at indexes 0 to n-1 in list (set) order.
   OVSL_Array(OVSL_ValueManager *vm, const StringList &values);
   OVSL_Array(OVSL_ValueManager *vm, const StringSet &values);
   OVSL_Array &operator=(const OVSL_Array &) = delete;
   virtual ~OVSL_Array();

   OVSL_ValueManager *getValueManager() const { return m_vm; }
   int32_t getHandleCount() const { return m_handleCount; }
   void incHandleCount() { m_handleCount++; }
   // Returns the count left; the owner deletes the array at zero.
   int32_t decHandleCount() { return --m_handleCount; }
   bool isShared() const { return m_handleCount > 1; }
   // Set once the container was stored into another one (and inherited by
   // its clones): only then can a value other than its own reach it.
   void markNested() { m_nested = true; }
   bool isNested() const { return m_nested; }

   int size() const { return m_size; }
   // Only meaningful for a non-empty array.
   int getMinIndex() const { return getIndexByPosition(0); }
   int getMaxIndex() const { return getIndexByPosition(m_size - 1); }

   // Null when absent; the array keeps the element.
   OVSL_Value *get(int index) const
   {
      int position = findPosition(index);
      return (position >= 0) ? slotAt(position) : nullptr;
   }
   // Scripts mostly walk an array up or down, and each element's cell lives
   // elsewhere on the heap: the cells a few positions ahead and behind are
   // requested from memory while the script works on this one, so a scan
   // finds them cached whichever way it goes. Always inlined: a call would
   // look free of effects to the compiler, which then drops it.
   [[gnu::always_inline]] void prefetchNeighbours(int position) const
   {
      if (position + PREFETCH_DISTANCE < m_size)
         __builtin_prefetch(slotAt(position + PREFETCH_DISTANCE));
      if (position >= PREFETCH_DISTANCE)
         __builtin_prefetch(slotAt(position - PREFETCH_DISTANCE));
   }
   // As get, with the neighbours prefetched: the reads of a running script.
   OVSL_Value *getWalking(int index) const
   {
      int position = findPosition(index);
      if (position < 0)
         return nullptr;
      prefetchNeighbours(position);
      return slotAt(position);
   }
   // Where the element at the index is kept, for a store that replaces it
   // at once; null when absent.
   OVSL_Value **elementSlot(int index)
   {
      int position = findPosition(index);
      if (position < 0)
         return nullptr;
      prefetchNeighbours(position);
      return &slotAt(position);
   }
   OVSL_Value *getByPosition(int position) const { return (position >= 0 && position < m_size) ? slotAt(position) : nullptr; }
   int getIndexByPosition(int position) const { return m_sparse ? m_pairs[position].index : m_firstIndex + position; }

   // Takes over the caller's reference; an element at that index is released.
   // A value from which this array can be reached is stored as a deep copy,
   // so that no array can ever contain itself.
   void set(int index, OVSL_Value *value);
   // set at the last index plus one, or at 0 in an empty array. Indexes
   // never wrap: when the last index is the largest int32 the array stays
   // as it is, the value is released and the result is false.
   bool append(OVSL_Value *value);
   // Elements at or above the index move up by one, then the value (the
   // caller's reference) is stored at the index. When an index would pass
   // the largest int32 the array stays as it is, the value is released and
   // the result is false.
   bool insert(int index, OVSL_Value *value);
   // Whether count more elements fit after the last index.
   bool canAppend(int count) const { return m_size == 0 || getMaxIndex() <= INT32_MAX - count; }
   // Whether count elements fit at index, index + 1, ... with the elements
   // at or above the index moved up by count.
   bool canInsert(int32_t index, int count) const
   {
      if (count == 0)
         return true;
      return index <= INT32_MAX - (count - 1) && (m_size == 0 || getMaxIndex() < index || getMaxIndex() <= INT32_MAX - count);
   }
   // Elements above the index move down by one; an element at the index is
   // released.
   void remove(int index);

   // Position of the first element, in index order, that matches the key
   // as an array search does; -1 when none.
   int positionOf(OVSL_Value *key) const;

   // Element texts in index order, nested containers written the same way.
   void toString(StringBuffer *buffer, const wchar_t *separator, bool brackets) const;
   // The string forms of the elements in index order (a set drops duplicates).
   void toStringList(StringList *list) const;
   StringList toStringList() const;
   void toStringSet(StringSet *set) const;
   StringSet toStringSet() const;

   // The script methods of arrays ("append", "join", "pop" ...); 0 with the
   // result set, or an error code with the array unchanged.
   int callMethod(const OVSL_Identifier &name, int argc, OVSL_Value **argv, OVSL_Value **result);
};

// The script attributes of an array ("maxIndex", "minIndex", "size"): a new
// value from the manager, or null when the array has no such attribute.
OVSL_Value *OVSLGetArrayAttribute(const OVSL_Array *array, const OVSL_Identifier &name, OVSL_ValueManager *vm);
