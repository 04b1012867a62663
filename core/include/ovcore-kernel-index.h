// Ordered index of values by 64-bit key (object IDs, alarm IDs, job IDs),
// built for lookups from everywhere in the server and rare changes.
//
// Two copies of a sorted key/value array are kept. Readers never lock: a
// reader announces itself with an atomic count on the copy it uses, and backs
// off when that copy stopped being the active one. The single writer
// (serialised by a mutex) changes the standby copy, swaps it in with one
// atomic exchange, waits until the last reader has left the old copy, then
// applies the same change there; the old copy becomes the new standby.
//
// Invariants (outside start-up mode, whenever the writer mutex is free):
// both copies hold the same entries in ascending unsigned key order, keys are
// unique, and both point at the same values (values are never copied). A
// value dropped by the index is destroyed only after no reader can see it.
//
// Thread-safety: any number of readers together with one writer at a time.
// Callbacks of find, findAll and forEach run inside a reader count and must
// not call put, remove or clear on the same index (the writer would wait for
// that reader forever); they may read. Start-up mode is single-threaded:
// while it is on nothing else may use the index.
//
// Ownership: with Ownership::True the index destroys the values it drops
// (through the value destructor) and, at destruction, the values it holds.
#pragma once

#include "ovcore-kernel-index-readers.h"
#include "ovcore-kernel-index-slot-pool.h"

#include <ovarray.h>
#include <ovmutex.h>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

struct INDEX_ELEMENT
{
   uint64_t key;
   void *object;
};

// One copy of the index.
struct INDEX_HEAD
{
   INDEX_ELEMENT *elements;
   uint64_t size;
   uint64_t allocated;
   uint64_t maxKey; // key of the last entry; 0 when empty
   IndexReaderCount readers;
   std::atomic<int32_t> writerLock; // non-zero while the writer catches this copy up
};

class AbstractIndexBase
{
 public:
   explicit AbstractIndexBase(Ownership owner);
   virtual ~AbstractIndexBase();
   AbstractIndexBase(const AbstractIndexBase &) = delete;
   AbstractIndexBase &operator=(const AbstractIndexBase &) = delete;

   // Bulk load: puts append unsorted without locking; switching the mode off
   // sorts once and makes both copies equal.
   void setStartupMode(bool mode);

   // True when the key was present: outside start-up mode its value was
   // replaced (the old one is destroyed when the index owns values); in
   // start-up mode the new value was refused and stays the caller's. False
   // when a new entry was added.
   bool put(uint64_t key, void *object);
   void remove(uint64_t key);
   void clear();

   void *get(uint64_t key);
   IntegerArray<uint64_t> keys();
   uint64_t size();

   void *find(bool (*comparator)(void *, void *), void *context);
   void *find(std::function<bool(void *)> comparator);
   // Appends matching values in key order to the caller's array.
   void findAll(StructArray<void *> *resultSet, bool (*comparator)(void *, void *), void *context);
   void findAll(StructArray<void *> *resultSet, std::function<bool(void *)> comparator);
   // Stops at the first callback result other than CONTINUE.
   void forEach(EnumerationCallbackResult (*callback)(void *, void *), void *context);
   void forEach(std::function<EnumerationCallbackResult(void *)> callback);

 protected:
   // Called for each value the index drops when it owns its values.
   void (*m_valueDestructor)(void *value, AbstractIndexBase *index);

   bool isStartupMode() const { return m_startupMode; }

   // The copy a reader may use; pair with releaseIndex.
   INDEX_HEAD *acquireIndex() const;
   static void releaseIndex(INDEX_HEAD *index) { index->readers.leave(); }
   static int64_t findElement(const INDEX_HEAD *index, uint64_t key);

   // Calls reader(value) inside one reader count; value is null when the key is absent.
   template <typename Reader> void read(uint64_t key, Reader reader)
   {
      prepareRead();
      INDEX_HEAD *index = acquireIndex();
      int64_t position = findElement(index, key);
      reader((position != -1) ? index->elements[position].object : nullptr);
      releaseIndex(index);
   }

   // Visits values in key order inside one reader count until visitor
   // returns false. ahead(value) sees each value VISIT_AHEAD places before
   // visitor does, so that what the visitor reads of it can start loading
   // from memory: a step of a walk is short beside a load.
   static constexpr uint64_t VISIT_AHEAD = 8;
   template <typename Visitor, typename Ahead> void visit(Visitor visitor, Ahead ahead) const
   {
      INDEX_HEAD *index = acquireIndex();
      for (uint64_t i = 0; i < index->size; i++)
      {
         if (i + VISIT_AHEAD < index->size)
            ahead(index->elements[i + VISIT_AHEAD].object);
         if (!visitor(index->elements[i].object))
            break;
      }
      releaseIndex(index);
   }
   template <typename Visitor> void visit(Visitor visitor) const
   {
      visit(visitor, [](void *) {});
   }

 private:
   std::atomic<INDEX_HEAD *> m_primary;
   INDEX_HEAD *m_secondary;
   Mutex m_writerLock;
   bool m_owner;
   bool m_startupMode;
   bool m_dirty;
   // Keys put in start-up mode, so that a duplicate is refused without sorting.
   std::unordered_set<uint64_t> m_startupKeys;

   void swapAndWait();
   void destroyValue(void *value);
   // Start-up mode appends unsorted; lookups sort first.
   void prepareRead();
   void sortStartupCopy();
   bool putStartup(uint64_t key, void *object);
   void removeStartup(uint64_t key);
};

// Index of raw pointers to T; by default it owns and deletes them.
template <typename T> class AbstractIndex : public AbstractIndexBase
{
 public:
   explicit AbstractIndex(Ownership owner = Ownership::True) : AbstractIndexBase(owner)
   {
      m_valueDestructor = [](void *value, AbstractIndexBase *) { delete static_cast<T *>(value); };
   }

   bool put(uint64_t key, T *object) { return AbstractIndexBase::put(key, object); }
   T *get(uint64_t key) { return static_cast<T *>(AbstractIndexBase::get(key)); }

   T *find(std::function<bool(T *)> comparator)
   {
      return static_cast<T *>(AbstractIndexBase::find([&](void *value) { return comparator(static_cast<T *>(value)); }));
   }
   void findAll(ObjectArray<T> *resultSet, std::function<bool(T *)> comparator)
   {
      visit(
          [&](void *value)
          {
             if (comparator(static_cast<T *>(value)))
                resultSet->add(static_cast<T *>(value));
             return true;
          });
   }
   void forEach(std::function<EnumerationCallbackResult(T *)> callback)
   {
      AbstractIndexBase::forEach([&](void *value) { return callback(static_cast<T *>(value)); });
   }
};

// Index of shared pointers to T. Each value is a pool slot holding one
// shared pointer; get and find copy the shared pointer while inside the
// copy, so what they return stays valid after the index drops the entry.
// Callbacks see raw pointers, valid for the duration of the call.
template <typename T> class SharedPointerIndex : public AbstractIndexBase
{
 public:
   SharedPointerIndex() : AbstractIndexBase(Ownership::True)
   {
      m_valueDestructor = [](void *value, AbstractIndexBase *index)
      { static_cast<SharedPointerIndex<T> *>(index)->m_slots.release(static_cast<std::shared_ptr<T> *>(value)); };
   }
   // Values go back to the pool before the pool (a member) is gone.
   ~SharedPointerIndex() override { clear(); }

   // As AbstractIndexBase::put; a value refused in start-up mode is not kept.
   bool put(uint64_t key, const std::shared_ptr<T> &object)
   {
      bool startup = isStartupMode();
      std::shared_ptr<T> *slot = m_slots.acquire(object);
      bool present = AbstractIndexBase::put(key, slot);
      if (present && startup)
         m_slots.release(slot);
      return present;
   }

   std::shared_ptr<T> get(uint64_t key)
   {
      std::shared_ptr<T> result;
      read(key,
           [&result](void *value)
           {
              if (value != nullptr)
                 result = *static_cast<std::shared_ptr<T> *>(value);
           });
      return result;
   }

   // Calls reader(T *) with the value inside one reader count, without the
   // copy of the shared pointer that get makes: a copy changes the
   // reference count that every thread using the object changes too. False,
   // without a call, when the key is absent.
   template <typename Reader> bool readValue(uint64_t key, Reader reader)
   {
      bool found = false;
      read(key,
           [&](void *value)
           {
              if (value == nullptr)
                 return;
              found = true;
              reader(static_cast<std::shared_ptr<T> *>(value)->get());
           });
      return found;
   }

   std::shared_ptr<T> find(std::function<bool(T *)> comparator)
   {
      std::shared_ptr<T> result;
      visit(
          [&](void *value)
          {
             auto slot = static_cast<std::shared_ptr<T> *>(value);
             if (!comparator(slot->get()))
                return true;
             result = *slot;
             return false;
          });
      return result;
   }
   std::shared_ptr<T> find(bool (*comparator)(T *, void *), void *context)
   {
      return find([comparator, context](T *object) { return comparator(object, context); });
   }

   void findAll(ObjectArray<T> *resultSet, std::function<bool(T *)> comparator)
   {
      forEachSlot(
          [&](std::shared_ptr<T> *slot)
          {
             if (comparator(slot->get()))
                resultSet->add(slot->get());
             return true;
          });
   }

   void forEach(std::function<EnumerationCallbackResult(T *)> callback)
   {
      forEachSlot([&](std::shared_ptr<T> *slot) { return callback(slot->get()) == EnumerationCallbackResult::CONTINUE; });
   }
   // Every value in key order, taken inside one read: a snapshot that stays
   // valid while the index changes.
   std::vector<std::shared_ptr<T>> getAll() const
   {
      std::vector<std::shared_ptr<T>> values;
      forEachSlot(
          [&values](std::shared_ptr<T> *slot)
          {
             values.push_back(*slot);
             return true;
          });
      return values;
   }
   void forEach(EnumerationCallbackResult (*callback)(T *, void *), void *context)
   {
      forEachSlot([=](std::shared_ptr<T> *slot) { return callback(slot->get(), context) == EnumerationCallbackResult::CONTINUE; });
   }

 protected:
   // visitor(slot) returns false to stop.
   template <typename Visitor> void forEachSlot(Visitor visitor) const
   {
      visit([&](void *value) { return visitor(static_cast<std::shared_ptr<T> *>(value)); }, prefetchSlot);
   }

   // A walk visits objects that are rarely in the cache: this one starts
   // loading, and the word before it, where a shared pointer made by
   // make_shared keeps the reference counts that a copy of the slot changes.
   static void prefetchSlot(void *value)
   {
      const T *object = static_cast<std::shared_ptr<T> *>(value)->get();
      if (object == nullptr)
         return;
      __builtin_prefetch(object);
      __builtin_prefetch(reinterpret_cast<const char *>(object) - sizeof(void *));
   }

 private:
   SharedPointerSlotPool<T> m_slots;
};
