// Hash containers keyed by fixed-size values (integers, identifiers,
// addresses, records of plain fields):
//   HashSet<K>           each key once
//   CountingHashSet<K>   a count per key: a key stays while it was put more
//                        often than removed
//   HashMap<K,V>         pointers to V; an ownership flag decides whether the
//                        map deletes the values it drops
//   SharedHashMap<K,V>   shared pointers to V
//   SynchronizedSharedHashMap<K,V>
//                        the same behind its own recursive lock, for
//                        registries read and written by many threads
// Keys are copied in and compared as raw bytes, so a key record must have
// its padding and unused bytes zeroed by the caller. Enumeration follows
// insertion order; a key put again keeps its place.
//
// Not thread-safe except SynchronizedSharedHashMap: owners lock around them. Pointers read from a container
// stay valid until the entry is replaced or removed.
#pragma once

#include "ovmutex.h"
#include <memory>
#include <type_traits>

struct HashEntry;

class HashMapBase
{
public:
   typedef void (*ObjectDestructor)(void *object);

private:
   HashEntry *m_data;
   size_t m_keySize;
   bool m_objectOwner;
   ObjectDestructor m_objectDestructor;

   void destroyObject(void *object);

protected:
   class IteratorBase
   {
   protected:
      HashEntry *m_entry;
      const void *key() const;
      void *value() const;
      void advance();

   public:
      explicit IteratorBase(HashEntry *entry) : m_entry(entry) {}
      bool operator!=(const IteratorBase &other) const { return m_entry != other.m_entry; }
      bool operator==(const IteratorBase &other) const { return m_entry == other.m_entry; }
   };

   HashMapBase(size_t keySize, Ownership objectOwner, ObjectDestructor destructor);

   HashEntry *find(const void *key) const;
   HashEntry *firstEntry() const { return m_data; }
   void *getObject(const void *key) const;
   // Replaces (and, when owner, destroys) a previous value of the key.
   void setObject(const void *key, void *value);
   void *unlinkObject(const void *key);
   void removeObject(const void *key) { destroyObject(unlinkObject(key)); }

public:
   HashMapBase(const HashMapBase &) = delete;
   HashMapBase &operator=(const HashMapBase &) = delete;
   virtual ~HashMapBase();

   bool isOwner() const { return m_objectOwner; }
   void setOwner(Ownership owner) { m_objectOwner = (owner == Ownership::True); }
   int size() const;
   bool isEmpty() const { return m_data == nullptr; }
   void clear();
};

template <typename K> class HashSetBase : public HashMapBase
{
   static_assert(std::is_trivially_copyable<K>::value, "hash keys are compared as raw bytes");

protected:
   // The value slot of each entry holds the key's count.
   uintptr_t count(const K &key) const { return reinterpret_cast<uintptr_t>(getObject(&key)); }
   void setCount(const K &key, uintptr_t count) { setObject(&key, reinterpret_cast<void *>(count)); }

public:
   class Iterator : public IteratorBase
   {
   public:
      explicit Iterator(HashEntry *entry) : IteratorBase(entry) {}
      const K &operator*() const { return *static_cast<const K *>(key()); }
      Iterator &operator++()
      {
         advance();
         return *this;
      }
   };

   HashSetBase() : HashMapBase(sizeof(K), Ownership::False, nullptr) {}

   bool contains(const K &key) const { return find(&key) != nullptr; }

   Iterator begin() const { return Iterator(firstEntry()); }
   Iterator end() const { return Iterator(nullptr); }
};

template <typename K> class HashSet : public HashSetBase<K>
{
public:
   void put(const K &key) { this->setCount(key, 1); }
   void remove(const K &key) { this->unlinkObject(&key); }
};

template <typename K> class CountingHashSet : public HashSetBase<K>
{
public:
   void put(const K &key) { this->setCount(key, this->count(key) + 1); }
   // Takes one count away; the key leaves the set at zero.
   void remove(const K &key)
   {
      uintptr_t n = this->count(key);
      if (n > 1)
         this->setCount(key, n - 1);
      else
         this->unlinkObject(&key);
   }
   // Drops the key whatever its count.
   void removeAll(const K &key) { this->unlinkObject(&key); }
   uint32_t getCount(const K &key) const { return static_cast<uint32_t>(this->count(key)); }
};

template <typename K, typename V> struct HashMapPair
{
   const K *key;
   V *value;
};

template <typename K, typename V> class HashMap : public HashMapBase
{
   static_assert(std::is_trivially_copyable<K>::value, "hash keys are compared as raw bytes");
   static void destructor(void *object) { delete static_cast<V *>(object); }

public:
   class Iterator : public IteratorBase
   {
   public:
      explicit Iterator(HashEntry *entry) : IteratorBase(entry) {}
      HashMapPair<K, V> operator*() const { return HashMapPair<K, V>{static_cast<const K *>(key()), static_cast<V *>(value())}; }
      Iterator &operator++()
      {
         advance();
         return *this;
      }
   };

   explicit HashMap(Ownership objectOwner = Ownership::False) : HashMapBase(sizeof(K), objectOwner, destructor) {}

   void set(const K &key, V *value) { setObject(&key, value); }
   // Null when absent.
   V *get(const K &key) const { return static_cast<V *>(getObject(&key)); }
   bool contains(const K &key) const { return find(&key) != nullptr; }
   void remove(const K &key) { removeObject(&key); }
   // Takes the entry out; the value goes to the caller and is not deleted.
   V *unlink(const K &key) { return static_cast<V *>(unlinkObject(&key)); }

   Iterator begin() const { return Iterator(firstEntry()); }
   Iterator end() const { return Iterator(nullptr); }
};

template <typename K, typename V> class SharedHashMap : public HashMapBase
{
   static_assert(std::is_trivially_copyable<K>::value, "hash keys are compared as raw bytes");
   typedef std::shared_ptr<V> Holder;
   static void destructor(void *object) { delete static_cast<Holder *>(object); }

public:
   class Iterator : public IteratorBase
   {
   public:
      explicit Iterator(HashEntry *entry) : IteratorBase(entry) {}
      HashMapPair<K, V> operator*() const
      {
         return HashMapPair<K, V>{static_cast<const K *>(key()), static_cast<Holder *>(value())->get()};
      }
      Iterator &operator++()
      {
         advance();
         return *this;
      }
   };

   SharedHashMap() : HashMapBase(sizeof(K), Ownership::True, destructor) {}

   void set(const K &key, const std::shared_ptr<V> &value) { setObject(&key, new Holder(value)); }
   // Null when absent.
   V *get(const K &key) const
   {
      Holder *holder = static_cast<Holder *>(getObject(&key));
      return (holder != nullptr) ? holder->get() : nullptr;
   }
   // Empty when absent.
   std::shared_ptr<V> getShared(const K &key) const
   {
      Holder *holder = static_cast<Holder *>(getObject(&key));
      return (holder != nullptr) ? *holder : std::shared_ptr<V>();
   }
   bool contains(const K &key) const { return find(&key) != nullptr; }
   void remove(const K &key) { removeObject(&key); }

   Iterator begin() const { return Iterator(firstEntry()); }
   Iterator end() const { return Iterator(nullptr); }
};

// Every operation takes the map's lock. Readers get shared references, so a
// value stays alive after the lock is released even if its entry is replaced.
// Callbacks of forEach and findElement run under the lock: they may read the
// map again (the lock is recursive) but should not block.
template <typename K, typename V> class SynchronizedSharedHashMap
{
   SharedHashMap<K, V> m_map;
   mutable Mutex m_mutex;

public:
   void set(const K &key, const std::shared_ptr<V> &value)
   {
      LockGuard lock(m_mutex);
      m_map.set(key, value);
   }
   // Empty when absent.
   std::shared_ptr<V> getShared(const K &key) const
   {
      LockGuard lock(m_mutex);
      return m_map.getShared(key);
   }
   bool contains(const K &key) const
   {
      LockGuard lock(m_mutex);
      return m_map.contains(key);
   }
   void remove(const K &key)
   {
      LockGuard lock(m_mutex);
      m_map.remove(key);
   }
   void clear()
   {
      LockGuard lock(m_mutex);
      m_map.clear();
   }
   int size() const
   {
      LockGuard lock(m_mutex);
      return m_map.size();
   }

   // Calls the callback (const K&, V*) -> EnumerationCallbackResult for each
   // entry until it returns STOP; returns what the last call returned
   // (CONTINUE for an empty map).
   template <typename Callback> EnumerationCallbackResult forEach(Callback callback) const
   {
      LockGuard lock(m_mutex);
      for (auto pair : m_map)
         if (callback(*pair.key, pair.value) == EnumerationCallbackResult::STOP)
            return EnumerationCallbackResult::STOP;
      return EnumerationCallbackResult::CONTINUE;
   }
   // The first value the predicate (const K&, V*) -> bool accepts, or empty.
   template <typename Predicate> std::shared_ptr<V> findElement(Predicate match) const
   {
      LockGuard lock(m_mutex);
      for (auto pair : m_map)
         if (match(*pair.key, pair.value))
            return m_map.getShared(*pair.key);
      return std::shared_ptr<V>();
   }
};
