// Index of server objects by a fixed-size binary key (the object GUID index
// uses 16-byte keys).
//
// Readers never lock: the index keeps two hash tables and uses the same
// copy-and-swap protocol as the ordered index (ovcore-kernel-index.h). The single
// writer changes the standby table, swaps it in with one atomic exchange,
// waits until the last reader has left the old table, then repeats the
// change there. The tables do not share entries: each holds its own
// reference to every indexed object.
//
// Invariants (whenever the writer mutex is free): both tables hold the same
// keys with the same objects, each key at most once, enumerated in the order
// the key was first put.
//
// Thread-safety: any number of readers together with one writer at a time.
// Callbacks run inside a reader count and must not call put or remove on the
// same index. get and find return shared pointers copied inside the table,
// valid after the call.
#pragma once

#include "ovcore-kernel-index-readers.h"
#include "ovcore-objects-netobj.h"

#include <ovmutex.h>

#include <atomic>
#include <memory>

struct HashIndexEntry;

// One copy of the index.
struct HashIndexHead
{
   HashIndexEntry *table = nullptr;
   IndexReaderCount readers;
   std::atomic<int32_t> writerLock{0};
};

class HashIndexBase
{
 public:
   explicit HashIndexBase(size_t keySize);
   ~HashIndexBase();
   HashIndexBase(const HashIndexBase &) = delete;
   HashIndexBase &operator=(const HashIndexBase &) = delete;

   // key points at keySize bytes. True when the key was present (its object
   // replaced), false when added.
   bool put(const void *key, const std::shared_ptr<NetObj> &object);
   void remove(const void *key);

   std::shared_ptr<NetObj> get(const void *key);
   std::shared_ptr<NetObj> find(bool (*filter)(NetObj *, void *), void *context);
   int size();
   // callback(key, object, context) for every entry.
   void forEach(void (*callback)(const void *, NetObj *, void *), void *context);

 private:
   std::atomic<HashIndexHead *> m_primary;
   HashIndexHead *m_secondary;
   Mutex m_writerLock;
   size_t m_keySize;

   HashIndexHead *acquireIndex() const;
   static void releaseIndex(HashIndexHead *index) { index->readers.leave(); }
   void swapAndWait();
   // Returns whether the key was present.
   bool putInto(HashIndexHead *index, const void *key, const std::shared_ptr<NetObj> &object);
   void removeFrom(HashIndexHead *index, const void *key);
   HashIndexEntry *findEntry(const HashIndexHead *index, const void *key) const;
   void destroyTable(HashIndexHead *index);
};
