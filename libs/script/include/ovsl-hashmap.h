// OVSL_HashMap: the language's map from text keys to values.
//
// The map owns its values through their reference counts and releases them
// to the manager given at construction; keys are case-sensitive texts. An
// entry keeps null, a boolean or a number in a slot of its own, as arrays
// do (see ovsl-array.h), and makes it a cell in place only when a caller
// asks for the value's cell.
// Enumeration follows insertion order: a key set again keeps its place, a
// removed key set again comes last. handleCount works as for OVSL_Array.
// Not thread-safe.
#pragma once

#include "ovsl-value.h"

struct OVSL_ArraySlot;
struct OVSL_HashMapEntry;
class StringBuffer;
class StringMap;

class OVSL_HashMap
{
   OVSL_ValueManager *m_vm;
   int32_t m_handleCount;
   bool m_nested;
   // The entries in insertion order; removed ones stay as holes until the
   // table needs their room.
   OVSL_HashMapEntry *m_entries;
   int32_t m_used;
   int32_t m_size;
   int32_t m_capacity;
   // Open-addressing index over the entries (position + 1, 0 for a free
   // slot), twice their capacity; none while a plain scan is as quick.
   uint32_t m_indexMask;
   uint32_t *m_index;

   OVSL_Value *withoutCycle(OVSL_Value *value);

   int32_t findPosition(const wchar_t *key, uint32_t length, uint32_t hash, uint32_t *slot) const;
   int32_t find(const wchar_t *key) const;
   int32_t find(OVSL_Value *key) const;
   OVSL_Value *cellAt(int32_t position) const;
   void store(const wchar_t *key, OVSL_Value *value);
   void append(const wchar_t *key, uint32_t length, uint32_t hash, const OVSL_ArraySlot &value);
   bool unlink(const wchar_t *key, OVSL_ArraySlot *value);
   void releaseSlot(const OVSL_ArraySlot &slot);
   void makeRoom();
   void reserve(int32_t capacity);
   void compact();
   void rebuildIndex();
   void indexEntry(int32_t position);
   void unindexSlot(uint32_t slot);
   void releaseAll();
   template <typename Visit> void forEachEntry(Visit visit) const;

 public:
   // Empty, or one string value per entry of the source when given.
   explicit OVSL_HashMap(OVSL_ValueManager *vm, const StringMap *source = nullptr);
   // Same keys, a copy of every value (nested containers are shared).
   OVSL_HashMap(const OVSL_HashMap &src);
   OVSL_HashMap &operator=(const OVSL_HashMap &) = delete;
   virtual ~OVSL_HashMap();

   OVSL_ValueManager *getValueManager() const { return m_vm; }
   // Asks the memory for the entries ahead of a read.
   [[gnu::always_inline]] void prefetchEntries() const { __builtin_prefetch(m_entries); }
   int32_t getHandleCount() const { return m_handleCount; }
   void incHandleCount() { m_handleCount++; }
   int32_t decHandleCount() { return --m_handleCount; }
   bool isShared() const { return m_handleCount > 1; }
   // Set once the container was stored into another one (and inherited by
   // its clones): only then can a value other than its own reach it.
   void markNested() { m_nested = true; }
   bool isNested() const { return m_nested; }

   int size() const;
   bool isEmpty() const;
   bool contains(const wchar_t *key) const;
   // Null when absent; the map keeps the value.
   OVSL_Value *get(const wchar_t *key) const;
   // As get by the key value's text; a string key keeps its hash for the
   // next lookup.
   OVSL_Value *get(OVSL_Value *key) const;
   // The slot of the entry under the key value's text, from which a reader
   // takes a number without a cell; null when absent.
   const OVSL_ArraySlot *getSlot(OVSL_Value *key) const;
   // The same, looking first at the position given: where the same key was
   // found last, in a map that may have the same keys in the same order, as
   // maps built alike have. The position found is written back. Defined
   // in hashmap-entry.h, for the machine's element reads.
   const OVSL_ArraySlot *getSlotNear(OVSL_Value *key, uint32_t *position) const;
   // Takes over the caller's reference; a previous value is released. The
   // value gets a handle of its own if it is a shared container; a value from
   // which this map can be reached is stored as a deep copy, so that no map
   // can ever contain itself.
   void set(const wchar_t *key, OVSL_Value *value);
   void remove(const wchar_t *key);

   // Calls back for every entry in the map's own order until the callback
   // says STOP; the map keeps its values, and the key texts stay valid
   // until the map changes.
   void forEach(EnumerationCallbackResult (*callback)(const wchar_t *key, OVSL_Value *value, void *context), void *context) const;
   // The same over the entries that hold a cell, leaving numbers in their
   // slots: enough for a walk that looks for containers.
   void forEachCell(EnumerationCallbackResult (*callback)(const wchar_t *key, OVSL_Value *value, void *context), void *context) const;

   // Entries written as key=value, nested containers the same way.
   void toString(StringBuffer *buffer, const wchar_t *separator, bool brackets) const;

   // The string form of every value under its key; the caller owns a new map.
   StringMap *toStringMap() const;
   void toStringMap(StringMap *map) const;

   // New array values (caller releases them) of the keys, and of copies of
   // the values, in the map's order.
   OVSL_Value *getKeys() const;
   OVSL_Value *getValues() const;

   // The script methods of hash maps ("contains", "remove"); 0 with the
   // result set, or an error code with the map unchanged.
   int callMethod(const OVSL_Identifier &name, int argc, OVSL_Value **argv, OVSL_Value **result);
};

// The script attributes of a hash map ("keys", "size", "values"): a new value
// from the manager, or null when the map has no such attribute.
OVSL_Value *OVSLGetHashMapAttribute(const OVSL_HashMap *hashMap, const OVSL_Identifier &name, OVSL_ValueManager *vm);
