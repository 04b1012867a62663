// LinkList: the objects an object is linked to on one side (its parents or
// its children), in the order they were linked, each id at most once.
//
// A long list keeps a set of its ids beside it, so that a link to an object
// with thousands of children, and the check that refuses a duplicate, cost
// no walk of the list; a short list is walked, which is as quick as a hash
// and costs no memory beside a null pointer. Removal keeps the order and so
// still moves the later entries.
//
// Ownership: the list holds each object by shared reference.
// Thread-safety: none of its own; the owning object's list lock guards it.
#pragma once

#include <ovarray.h>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class NObject;

class LinkList
{
 public:
   LinkList(int initial, int grow) : m_objects(initial, grow) {}

   // False, changing nothing, when an object with the same id is listed.
   bool add(const std::shared_ptr<NObject> &object);
   // The removed reference, handed back so that the caller releases it
   // outside its lock (dropping the last one may destroy the object); null
   // when the id is not listed.
   std::shared_ptr<NObject> remove(uint32_t id);
   bool contains(uint32_t id) const;
   // Empties the list and returns what it held, in order.
   std::vector<std::shared_ptr<NObject>> take();
   void clear();

   int size() const { return m_objects.size(); }
   NObject *get(int index) const { return m_objects.get(index); }
   std::shared_ptr<NObject> getShared(int index) const { return m_objects.getShared(index); }
   auto begin() const { return m_objects.begin(); }
   auto end() const { return m_objects.end(); }

 private:
   // Lists up to this long are walked and keep no set.
   static constexpr int WALKED_SIZE = 16;

   int position(uint32_t id) const;

   SharedObjectArray<NObject> m_objects;
   // Every listed id while the list is longer than WALKED_SIZE, else null:
   // a short list, as most are, costs no more than its array.
   std::unique_ptr<std::unordered_set<uint32_t>> m_ids;
};
