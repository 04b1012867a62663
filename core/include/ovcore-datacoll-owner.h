// The objects that own data collection items: templates apply their items
// to the objects below them, and data collection targets (nodes, clusters,
// access points, mobile devices, ...) collect their own. The owner sits
// between NetObj and those classes so that data collection grows here.
//
// So far an owner keeps its items in a list, finds them by identifier and
// name and knows the nodes they collect through; applying it to a target
// only binds the target below it (no item is copied), and a batch of item
// changes ends with a change mark only when forced.
//
// Thread-safety: as NetObj; the item list has a lock of its own, never
// taken while the object's mutex is held.
#pragma once

#include "ovcore-netobj.h"

#include <ovarray.h>
#include <ovmutex.h>

#include <functional>
#include <memory>

class DCObject;
class DataCollectionTarget;

// Change bit: the owner's data collection items and their states.
#define CHANGE_DATA_COLLECTION 0x00000004u

class DataCollectionOwner : public NetObj
{
 public:
   // True when one of the owner's items reads its values through that node.
   bool isDataCollectionSource(uint32_t nodeId) const;

   // Binds the target below this owner when it is not yet and copies the
   // items onto it; false when the target cannot be bound.
   virtual bool applyToTarget(const std::shared_ptr<DataCollectionTarget> &target);
   // Ends a batch of item changes: marks the object changed (and tells its
   // clients) when items changed or forcedChange is set.
   virtual void applyDCIChanges(bool forcedChange);

   // Hands the work to the template updater (ovcore-objects-template-updates.h):
   // an apply for every data collection target among the children, or one
   // removal from a target, also deleting the items that came from here
   // when removeDCI is set.
   void queueUpdate();
   void queueRemoveFromTarget(uint32_t targetId, bool removeDCI);

   // Takes ownership of the item, and marks the owner's data collection
   // changed; false, leaving the item the caller's, when the owner already
   // has an item with that identifier. alreadyLocked: the caller holds the
   // item list lock. Clients are not told of single items yet, so notify
   // changes nothing.
   bool addDCObject(DCObject *object, bool alreadyLocked, bool notify);
   // Empty when the owner has no such item, or when the first item that
   // matches is one the user (0 is the system) may not see; lock false:
   // the caller holds the item list lock.
   std::shared_ptr<DCObject> getDCObjectById(uint32_t dciId, uint32_t userId, bool lock) const;
   // The first item of that name, letter case ignored.
   std::shared_ptr<DCObject> getDCObjectByName(const wchar_t *name, uint32_t userId) const;

 private:
   // The first item that matches; the caller holds the item list lock.
   std::shared_ptr<DCObject> findDCObject(const std::function<bool(const DCObject &)> &match) const;

   SharedObjectArray<DCObject> m_items;
   mutable WritePreferringRWLock m_itemsLock;
};
