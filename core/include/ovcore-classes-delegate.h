// The part of the objects that show other objects (dashboards, dashboard
// templates, network maps) that lists what they show: the identifiers of
// the objects and of the data collection items their documents name. A
// user who may read such an object is granted delegated read of what it
// lists; the client request handlers ask through isObjectShown and
// isItemShown.
//
// The lists are counting sets: an identifier named by two elements stays
// until both are gone. The owner never takes one count away: every change
// but an addition clears both sets and fills them again.
//
// Thread-safety: the sets are guarded by the owner's properties mutex,
// which this part holds a reference to; the owner adds and clears under
// it, the readers here take it themselves.
#pragma once

#include <ovhash.h>
#include <ovmutex.h>

#include <cstdint>
#include <functional>

typedef struct json_t json_t;

// What a reference in a document names.
enum class DelegateReference
{
   OBJECT,
   ITEM
};

class DelegateObject
{
 public:
   explicit DelegateObject(Mutex &ownerMutex) : m_ownerMutex(ownerMutex) {}
   virtual ~DelegateObject() = default;
   DelegateObject(const DelegateObject &) = delete;
   DelegateObject &operator=(const DelegateObject &) = delete;

   bool isObjectShown(uint32_t objectId) const;
   bool isItemShown(uint32_t itemId) const;

   // Every reference of a document, depth first, in member order: integer
   // members "nodeId", "objectId", "baseObjectId", "rootObjectId" and
   // "contextObjectId" name objects, "dciId" an item (cut to 32 bits).
   // Identifiers written as strings, bare integers in arrays and integers
   // under other names are no references. A null document has none.
   static void forEachReference(json_t *document, const std::function<void(DelegateReference, uint32_t)> &visit);

 protected:
   // Under the owner's mutex.
   void addReferences(json_t *document);
   void clearReferences();

 private:
   Mutex &m_ownerMutex;
   CountingHashSet<uint32_t> m_objects;
   CountingHashSet<uint32_t> m_items;
};

// RCC_SUCCESS when the user may read every object the document names and
// the owner of every item it names (identifier 0 names nothing);
// RCC_ACCESS_DENIED when one of them is missing or unreadable. The system
// user (0) may name anything. Takes the locks of the objects named, one at
// a time.
uint32_t CheckDelegateReferences(json_t *document, uint32_t userId);
