// Maps with wide-text keys:
//   StringMapBase       untyped values (void*) with an ownership flag and a
//                       value destructor; the base of the others
//   StringObjectMap<T>  objects of one class
//   SharedStringObjectMap<T>
//                       shared pointers to objects of one class
//   StringMap           wide-text values, always owned
// Keys are copied into the map (or taken over when the caller says they are
// preallocated); keys compare exactly or, after setIgnoreCase(true), without
// regard to case. Enumeration (iteration, keys()) follows insertion order; a
// key set again keeps its place.
//
// Most maps hold a few entries (an object's custom attributes, for one), so
// up to SMALL_SIZE entries sit in a flat array inside the map, each beside
// the hash of its key: a lookup compares the hashes in place and reads one
// entry. The map moves to a hash table when it outgrows the array, and back
// once the table is empty.
//
// Not thread-safe: owners lock around them. Pointers read from the map stay
// valid until the entry is replaced or removed.
#pragma once

#include "ovstrlist.h"
#include <memory>

struct StringMapEntry;
class OVCPMessage;

// One entry as seen by iteration; both pointers belong to the map.
template <typename T> struct KeyValuePair
{
   const wchar_t *key;
   T *value;
};

class StringMapBase
{
public:
   // Called for every value the map drops while it owns its values.
   typedef void (*ObjectDestructor)(void *object, StringMapBase *map);

   static constexpr int SMALL_SIZE = 4;

private:
   StringMapEntry *m_data; // the hash table; null while the array holds the entries
   bool m_objectOwner;
   bool m_ignoreCase;
   bool m_entriesInObjectMemory;
   int m_smallCount;
   uint32_t m_smallHashes[SMALL_SIZE];
   StringMapEntry *m_small[SMALL_SIZE]; // in insertion order, chained through hh.next for iteration
   ObjectDestructor m_objectDestructor;

   StringMapEntry *find(const wchar_t *key) const;
   StringMapEntry *findHashKey(const wchar_t *hashKey, size_t length) const;
   // False where the UTF-8 key or the map needs a wide copy of the key
   // (a character beyond ASCII, a table, folded case); else the entry or null.
   bool findSmallAscii(const char *key, StringMapEntry **entry) const;
   StringMapEntry *findSmallAscii(const char *key, size_t length, uint32_t hash) const;
   void insert(StringMapEntry *entry);
   void moveSmallIntoTable();
   void removeSmall(StringMapEntry *entry);
   void chainSmallEntries();
   void takeOver(StringMapBase &src);
   void destroyObject(void *object);
   void freeEntry(StringMapEntry *entry);
   void rebuildIndex();
   void keepChainsShort();

protected:
   class IteratorBase
   {
   protected:
      StringMapEntry *m_entry;
      const wchar_t *key() const;
      void *value() const;
      void advance();

   public:
      explicit IteratorBase(StringMapEntry *entry) : m_entry(entry) {}
      bool operator!=(const IteratorBase &other) const { return m_entry != other.m_entry; }
      bool operator==(const IteratorBase &other) const { return m_entry == other.m_entry; }
   };

   template <typename T> class Iterator : public IteratorBase
   {
   public:
      explicit Iterator(StringMapEntry *entry) : IteratorBase(entry) {}
      KeyValuePair<T> operator*() const { return KeyValuePair<T>{key(), static_cast<T *>(value())}; }
      Iterator &operator++()
      {
         advance();
         return *this;
      }
   };

   StringMapEntry *firstEntry() const { return (m_data != nullptr) ? m_data : ((m_smallCount > 0) ? m_small[0] : nullptr); }
   void copyFrom(const StringMapBase &src, void *(*copyValue)(const void *value));

public:
   explicit StringMapBase(Ownership objectOwner, ObjectDestructor destructor = nullptr);
   StringMapBase(const StringMapBase &) = delete;
   StringMapBase &operator=(const StringMapBase &) = delete;
   StringMapBase(StringMapBase &&src) noexcept;
   StringMapBase &operator=(StringMapBase &&src) noexcept;
   virtual ~StringMapBase();

   bool isOwner() const { return m_objectOwner; }
   void setOwner(Ownership owner) { m_objectOwner = (owner == Ownership::True); }
   bool isIgnoreCase() const { return m_ignoreCase; }
   // Entries, with the keys the map copies, come from the objects' memory
   // (ovobject-memory.h), next to the object that owns the map and is
   // being filled: for maps read on walks over many objects. Only while
   // the map is empty.
   void placeEntriesInObjectMemory() { m_entriesInObjectMemory = true; }
   // Re-indexes existing entries; when two keys become equal, the later
   // entry's value wins and the earlier one is dropped.
   void setIgnoreCase(bool ignore);

   // Stores the value under the key, dropping any previous value (deleted
   // when the map owns its values). With keyPreallocated the map also takes
   // over the key, a heap text released with MemFree.
   void setObject(wchar_t *key, void *value, bool keyPreallocated);
   // Null when the key is absent (or its value is null).
   void *getObject(const wchar_t *key) const;
   // The same for a UTF-8 key (a script's name): one of ASCII characters is
   // looked up in a small map that keeps case without a wide copy.
   void *getObjectByUtf8(const char *key) const;
   // The same for a key of length ASCII characters whose FNV-1a hash over
   // its bytes the caller has already (its hash as a script's name).
   void *getObjectByAsciiKey(const char *key, size_t length, uint32_t hash) const;

   bool contains(const wchar_t *key) const { return find(key) != nullptr; }
   // Drops the entry; the value is deleted when the map owns it.
   void remove(const wchar_t *key);
   // Takes the entry out without deleting its value, which goes to the caller.
   void *unlinkObject(const wchar_t *key);
   void clear();

   int size() const;
   bool isEmpty() const { return m_data == nullptr && m_smallCount == 0; }
   StringList keys() const;
};

template <typename T> class StringObjectMap : public StringMapBase
{
   static void destructor(void *object, StringMapBase *) { delete static_cast<T *>(object); }

public:
   explicit StringObjectMap(Ownership objectOwner) : StringMapBase(objectOwner, destructor) {}

   void set(const wchar_t *key, T *object) { setObject(const_cast<wchar_t *>(key), object, false); }
   // Takes over the heap key as well as the object.
   void setPreallocated(wchar_t *key, T *object) { setObject(key, object, true); }
   T *get(const wchar_t *key) const { return static_cast<T *>(getObject(key)); }
   T *getByUtf8(const char *key) const { return static_cast<T *>(getObjectByUtf8(key)); }
   T *getByAsciiKey(const char *key, size_t length, uint32_t hash) const
   {
      return static_cast<T *>(getObjectByAsciiKey(key, length, hash));
   }
   T *unlink(const wchar_t *key) { return static_cast<T *>(unlinkObject(key)); }

   Iterator<T> begin() const { return Iterator<T>(firstEntry()); }
   Iterator<T> end() const { return Iterator<T>(nullptr); }
};

template <typename T> class SharedStringObjectMap : public StringMapBase
{
   typedef std::shared_ptr<T> Holder;
   static void destructor(void *object, StringMapBase *) { delete static_cast<Holder *>(object); }

public:
   class Iterator : public IteratorBase
   {
   public:
      explicit Iterator(StringMapEntry *entry) : IteratorBase(entry) {}
      KeyValuePair<T> operator*() const { return KeyValuePair<T>{key(), static_cast<Holder *>(value())->get()}; }
      Iterator &operator++()
      {
         advance();
         return *this;
      }
   };

   SharedStringObjectMap() : StringMapBase(Ownership::True, destructor) {}

   void set(const wchar_t *key, const std::shared_ptr<T> &object) { setObject(const_cast<wchar_t *>(key), new Holder(object), false); }
   // Null when absent.
   T *get(const wchar_t *key) const
   {
      Holder *holder = static_cast<Holder *>(getObject(key));
      return (holder != nullptr) ? holder->get() : nullptr;
   }
   // Empty when absent.
   std::shared_ptr<T> getShared(const wchar_t *key) const
   {
      Holder *holder = static_cast<Holder *>(getObject(key));
      return (holder != nullptr) ? *holder : std::shared_ptr<T>();
   }

   Iterator begin() const { return Iterator(firstEntry()); }
   Iterator end() const { return Iterator(nullptr); }
};

class StringMap : public StringMapBase
{
public:
   StringMap();
   StringMap(const StringMap &src);
   StringMap(StringMap &&src) noexcept : StringMapBase(std::move(src)) {}
   StringMap &operator=(const StringMap &src);
   StringMap &operator=(StringMap &&src) noexcept;

   // The value is copied; a null value is stored as null.
   void set(const wchar_t *key, const wchar_t *value);
   void set(const wchar_t *key, const String &value) { set(key, value.cstr()); }
   void set(const wchar_t *key, int32_t value);
   void set(const wchar_t *key, uint32_t value);
   void set(const wchar_t *key, int64_t value);
   void set(const wchar_t *key, uint64_t value);
   void set(const wchar_t *key, bool value) { set(key, value ? L"true" : L"false"); }
   void set(const wchar_t *key, double value);
   // Takes over the heap key and the heap value.
   void setPreallocated(wchar_t *key, wchar_t *value) { setObject(key, value, true); }
   // Copies every entry of src, replacing values of keys already present.
   void addAll(const StringMap &src);
   // Message form: entry i as its key at baseId + 2i and its value at
   // baseId + 2i + 1 (string fields, in enumeration order), the number of
   // entries as an int32 in countId.
   void fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const;
   // Sets every entry of a map in message form. Entries without a key field
   // are skipped; a count beyond the message's field count is cut to it.
   void addAllFromMessage(const OVCPMessage &msg, uint32_t baseId, uint32_t countId);

   const wchar_t *get(const wchar_t *key) const { return static_cast<const wchar_t *>(getObject(key)); }
   // Typed reads give the default when the key is absent, its value is null
   // or the text is not a number (decimal, or hexadecimal after "0x").
   int32_t getInt32(const wchar_t *key, int32_t defaultValue) const;
   uint32_t getUInt32(const wchar_t *key, uint32_t defaultValue) const;
   int64_t getInt64(const wchar_t *key, int64_t defaultValue) const;
   uint64_t getUInt64(const wchar_t *key, uint64_t defaultValue) const;
   double getDouble(const wchar_t *key, double defaultValue) const;
   // "true" and "yes" (any case) and non-zero numbers are true; "false",
   // "no" and zero are false; anything else gives the default.
   bool getBoolean(const wchar_t *key, bool defaultValue) const;

   Iterator<const wchar_t> begin() const { return Iterator<const wchar_t>(firstEntry()); }
   Iterator<const wchar_t> end() const { return Iterator<const wchar_t>(nullptr); }
};
