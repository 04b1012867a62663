// The objects that own data collection items: templates apply their items
// to the objects below them, and data collection targets (nodes, clusters,
// access points, mobile devices, ...) collect their own. The owner sits
// between NetObj and those classes so that data collection grows here.
//
// So far an owner holds no items: it is nobody's data collection source,
// applying it to a target only binds the target below it, and a batch of
// item changes ends with a change mark only when forced.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-netobj.h"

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
};
