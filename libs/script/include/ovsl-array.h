// OVSL_Array: the language's sparse array, indexed by any int32 number
// (negative ones and gaps included). While its indexes follow each other,
// as they mostly do, the array keeps a plain vector of element slots, the
// one at index i at i - minIndex, so a read is one load; the first gap
// gives every slot its index, kept sorted, and the array stays so for the
// rest of its life.
//
// A slot holds null, a boolean or a number itself (16 bytes, no value cell)
// when the value stored had nothing but its type and payload; anything else
// is a pointer to its cell. A caller that asks for an element's cell gets
// the slot's own: a number turns into a cell in place then, so the cell
// stays valid as long as the element does.
//
// The array owns its elements through their reference counts and releases
// them to the manager given at construction. handleCount counts the value
// handles that refer to the array (the copy-on-write test); the array is
// deleted when the last handle goes. Not thread-safe.
#pragma once

#include "ovsl-value.h"
#include "ovsl-value-manager.h"
#include <bit>

class StringBuffer;
class StringList;
class StringSet;

struct OVSL_ArraySlot
{
   static constexpr uint8_t CELL = 0xFF;

   uint8_t type; // a value type code, or CELL
   int32_t index; // once the array is sparse
   union
   {
      uint64_t bits; // of the number, as numberBits gives them
      OVSL_Value *cell;
   } payload;

   bool holdsCell() const { return type == CELL; }
   // The payload of null, a boolean or a number, in 64 bits: the number of
   // an integer type up to 64 bits, signed or not as its type is.
   static uint64_t numberBits(const OVSL_Value *value)
   {
      switch (value->getDataType())
      {
      case OVSL_VALUE_BOOLEAN:
         return value->int32Value() != 0;
      case OVSL_VALUE_REAL:
         return std::bit_cast<uint64_t>(value->realValue());
      case OVSL_VALUE_INT32:
         return static_cast<uint64_t>(static_cast<int64_t>(value->int32Value()));
      case OVSL_VALUE_UINT32:
         return value->uint32Value();
      default:
         return value->uint64Value();
      }
   }
};

// Hands the number of a slot that holds no cell to make, as the argument
// of the cell constructor that makes that value (none for null).
template <typename Make> [[gnu::always_inline]] inline auto WithSlotNumber(const OVSL_ArraySlot &slot, Make make)
{
   uint64_t bits = slot.payload.bits;
   switch (slot.type)
   {
   case OVSL_VALUE_BOOLEAN:
      return make(bits != 0);
   case OVSL_VALUE_REAL:
      return make(std::bit_cast<double>(bits));
   case OVSL_VALUE_INT32:
      return make(static_cast<int32_t>(bits));
   case OVSL_VALUE_INT64:
      return make(static_cast<int64_t>(bits));
   case OVSL_VALUE_UINT32:
      return make(static_cast<uint32_t>(bits));
   case OVSL_VALUE_UINT64:
      return make(bits);
   default:
      return make();
   }
}

// The number of a slot (its type and bits) into a cell that its holder
// alone holds, in place and with its type; false, the cell unchanged, for
// the types a cell does not take so (null, uint32, uint64).
[[gnu::always_inline]] inline bool OVSLSetCellNumber(OVSL_Value *cell, uint8_t type, uint64_t bits)
{
   switch (type)
   {
   case OVSL_VALUE_INT32:
      cell->set(static_cast<int32_t>(bits));
      return true;
   case OVSL_VALUE_INT64:
      cell->setInt64(static_cast<int64_t>(bits));
      return true;
   case OVSL_VALUE_REAL:
      cell->setReal(std::bit_cast<double>(bits));
      return true;
   case OVSL_VALUE_BOOLEAN:
      cell->set(bits != 0);
      return true;
   default:
      return false;
   }
}

// A new cell (reference count 1) with the number of a slot that holds no cell.
inline OVSL_Value *OVSLNewSlotValue(OVSL_ValueManager *vm, const OVSL_ArraySlot &slot)
{
   return WithSlotNumber(slot, [vm](auto... number) { return vm->createValue(number...); });
}

// A reference of the caller's own to the element of a slot: the slot's cell
// with one more reference, or a new cell with its number.
inline OVSL_Value *OVSLTakeSlotValue(OVSL_ValueManager *vm, const OVSL_ArraySlot &slot)
{
   if (!slot.holdsCell())
      return OVSLNewSlotValue(vm, slot);
   slot.payload.cell->incRefCount();
   return slot.payload.cell;
}

// A new cell (reference count 1) with a copy of the element of a slot: of
// its cell's value (nested containers are shared), or of its number.
inline OVSL_Value *OVSLCopySlotValue(OVSL_ValueManager *vm, const OVSL_ArraySlot &slot)
{
   return slot.holdsCell() ? vm->createValue(static_cast<const OVSL_Value *>(slot.payload.cell)) : OVSLNewSlotValue(vm, slot);
}

// The slot takes over the caller's reference: a value that is nothing but
// its type and payload goes into the slot itself, its cell is released.
inline void OVSLFillSlot(OVSL_ValueManager *vm, OVSL_ArraySlot *slot, OVSL_Value *value)
{
   if (value->isPayloadOnly())
   {
      slot->type = static_cast<uint8_t>(value->getDataType());
      slot->payload.bits = OVSL_ArraySlot::numberBits(value);
      vm->releaseValue(value);
      return;
   }
   slot->type = OVSL_ArraySlot::CELL;
   slot->payload.cell = value;
   value->onVariableSet();
}

// Hands the element of a slot to read, as a cell: the slot's own, or, for
// a number, one on the stack that lives as long as read runs.
template <typename Read> [[gnu::always_inline]] inline auto OVSLReadSlot(const OVSL_ArraySlot &slot, Read read)
{
   if (slot.holdsCell())
      return read(slot.payload.cell);
   return WithSlotNumber(slot,
                         [&](auto... number)
                         {
                            OVSL_Value value(number...);
                            return read(&value);
                         });
}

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
   OVSL_ArraySlot *m_slots;

   // Distance of the index from the first one; it lies in 0 to size-1 for
   // an index present in a dense array.
   int64_t offsetOf(int index) const { return static_cast<int64_t>(index) - m_firstIndex; }
   // Position of the index, or -1.
   [[gnu::always_inline]] int findPosition(int index) const
   {
      if (!m_sparse)
      {
         uint32_t offset = static_cast<uint32_t>(index) - static_cast<uint32_t>(m_firstIndex);
         return (offset < static_cast<uint32_t>(m_size)) ? static_cast<int>(offset) : -1;
      }
      return searchPosition(index);
   }
   // The element's cell, made from the slot's number when it holds one.
   OVSL_Value *cellAt(int position) const
   {
      OVSL_ArraySlot &slot = m_slots[position];
      return slot.holdsCell() ? slot.payload.cell : boxAt(position);
   }
   OVSL_Value *boxAt(int position) const;
   int searchPosition(int index) const;
   int lowerBound(int index) const;
   void reserve(OVSL_Value *value);
   void makeSparse();
   void storeDense(int index, OVSL_Value *value);
   void storePair(int position, int index, OVSL_Value *value);
   void fill(OVSL_ArraySlot *slot, OVSL_Value *value) { OVSLFillSlot(m_vm, slot, value); }
   [[gnu::always_inline]] void releaseAt(int position)
   {
      if (m_slots[position].holdsCell())
         releaseCell(m_slots[position].payload.cell);
   }
   void releaseCell(OVSL_Value *cell);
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
   bool isUntouchedEmpty() const { return m_size == 0 && m_handleCount == 1 && !m_sparse && !m_nested && m_firstIndex == 0; }
   // Only meaningful for a non-empty array.
   int getMinIndex() const { return getIndexByPosition(0); }
   int getMaxIndex() const { return getIndexByPosition(m_size - 1); }

   // Null when absent; the array keeps the element.
   OVSL_Value *get(int index) const
   {
      int position = findPosition(index);
      return (position >= 0) ? cellAt(position) : nullptr;
   }
   // Scripts mostly walk an array up or down, and the cell of an element
   // that has one lives elsewhere on the heap: the cells a few positions
   // ahead and behind are requested from memory while the script works on
   // this one, so a scan finds them cached whichever way it goes. An element
   // in its slot suggests that its neighbours are too, whose slots the
   // processor streams in itself. Always inlined: a call would look free of
   // effects to the compiler, which then drops it.
   [[gnu::always_inline]] void prefetchNeighbours(int position) const
   {
      if (!m_slots[position].holdsCell())
         return;
      if (position + PREFETCH_DISTANCE < m_size && m_slots[position + PREFETCH_DISTANCE].holdsCell())
         __builtin_prefetch(m_slots[position + PREFETCH_DISTANCE].payload.cell);
      if (position >= PREFETCH_DISTANCE && m_slots[position - PREFETCH_DISTANCE].holdsCell())
         __builtin_prefetch(m_slots[position - PREFETCH_DISTANCE].payload.cell);
   }
   // The slot of the element at the index, with the neighbours prefetched:
   // the reads of a running script, which take a number from the slot
   // without a cell. Null when absent.
   const OVSL_ArraySlot *getSlot(int index) const
   {
      int position = findPosition(index);
      if (position < 0)
         return nullptr;
      prefetchNeighbours(position);
      return &m_slots[position];
   }
   const OVSL_ArraySlot *getSlotByPosition(int position) const { return (position >= 0 && position < m_size) ? &m_slots[position] : nullptr; }
   OVSL_Value *getByPosition(int position) const { return (position >= 0 && position < m_size) ? cellAt(position) : nullptr; }
   int getIndexByPosition(int position) const { return m_sparse ? m_slots[position].index : m_firstIndex + position; }
   bool isContainerAt(int position) const
   {
      const OVSL_ArraySlot &slot = m_slots[position];
      return slot.holdsCell() && (slot.payload.cell->isArray() || slot.payload.cell->isHashMap());
   }

   // A value that is no container, stored at an index the array has: it
   // takes the old element's place at once (the caller's reference is taken
   // over). False, with nothing done, for an absent index.
   bool replace(int index, OVSL_Value *value)
   {
      int position = findPosition(index);
      if (position < 0)
         return false;
      prefetchNeighbours(position);
      releaseAt(position);
      fill(&m_slots[position], value);
      return true;
   }
   // A number or boolean given as its type code and its bits (as numberBits
   // gives them) stored without a cell: in place of the element at an index
   // the array has, or right after the last index of a dense array with room
   // for it, as a loop that fills an array stores. False, with nothing done,
   // for any other index.
   [[gnu::always_inline]] bool storeNumber(int index, uint8_t type, uint64_t bits)
   {
      int position = findPosition(index);
      if (position >= 0)
      {
         prefetchNeighbours(position);
         releaseAt(position);
      }
      else if (!m_sparse && m_size > 0 && m_size < m_allocated && offsetOf(index) == m_size)
      {
         position = m_size++;
      }
      else
      {
         return false;
      }
      m_slots[position].type = type;
      m_slots[position].payload.bits = bits;
      return true;
   }
   // Takes over the caller's reference; an element at that index is released.
   // A value from which this array can be reached is stored as a deep copy,
   // so that no array can ever contain itself.
   void set(int index, OVSL_Value *value);
   // set at the last index plus one, or at 0 in an empty array. Indexes
   // never wrap: when the last index is the largest int32 the array stays
   // as it is, the value is released and the result is false.
   bool append(OVSL_Value *value);
   // append of a copy of the value, the caller's own staying as it is: a
   // number goes into its slot without a cell made for it.
   bool appendCopy(const OVSL_Value *value);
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
   // remove of the last index of a non-empty array, where nothing moves.
   void removeLast()
   {
      releaseAt(m_size - 1);
      m_size--;
   }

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
