// What a target's items add to the target itself: the status that items
// flagged for it read as their last value, and the last values that the
// object overview and tooltip of clients show.
#include "ovcore-datacoll-target.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-status.h"

#include <ovcp-fields.h>
#include <ovcp.h>

namespace
{
// Handed to AddItemStatus as its untyped context, and lives on the stack of
// getAdditionalMostCriticalStatus for the length of the walk.
struct StatusWalk
{
   bool onCluster;
   // Null when the caller wants only the status; no text is built then.
   StringBuffer *explanation;
   int status;
};

struct MessageLists
{
   // The counts below double as the index of the next free record in each list.
   OVCPMessage *msg;
   uint32_t userId;
   uint32_t overviewCount;
   uint32_t tooltipCount;
};

// The flags and the status come without the item's mutex, so most items
// are passed over without waiting for a value's threshold check.
bool IsStatusRelevant(const DCObject &item, bool onCluster)
{
   uint32_t flags = item.getFlags();
   // On a cluster an item needs both flags, its own status flag and AGGREGATE_ON_CLUSTER.
   return (flags & DCObject::CALCULATE_NODE_STATUS) && item.getType() == DCO_TYPE_ITEM && item.getStatus() == ITEM_STATUS_ACTIVE &&
          (!onCluster || (flags & DCObject::AGGREGATE_ON_CLUSTER)) && item.hasValue();
}

bool AddItemStatus(const std::shared_ptr<DCObject> &object, uint32_t, void *context)
{
   auto walk = static_cast<StatusWalk *>(context);
   if (!IsStatusRelevant(*object, walk->onCluster))
      return true;
   // The cast holds because IsStatusRelevant lets only DCO_TYPE_ITEM through. The value may still
   // be null here, as that check and this read are separate steps.
   std::unique_ptr<ItemValue> value = static_cast<const DCItem &>(*object).getInternalLastValue();
   if (value == nullptr)
      return true;
   int32_t code = value->getInt32();
   // A number outside the range is ignored, not clamped, so it neither raises the status nor
   // appears in the explanation.
   if (code < STATUS_NORMAL || code > STATUS_CRITICAL)
      return true;
   if (walk->explanation != nullptr)
   {
      if (walk->explanation->length() > 0)
         walk->explanation->append(L", ");
      walk->explanation->append(String::format(L"DCI %u \"%ls\" = %d", object->getId(), object->getName().cstr(), code));
   }
   // The first code replaces STATUS_UNKNOWN instead of being compared with it, so the number
   // behind unknown never takes part in the maximum. Items reading normal, critical, normal take
   // the status from unknown to normal, then critical, where it stays.
   walk->status = (walk->status == STATUS_UNKNOWN) ? code : std::max(walk->status, code);
   return true;
}

bool AddListedItem(const std::shared_ptr<DCObject> &object, uint32_t, void *context)
{
   auto lists = static_cast<MessageLists *>(context);
   // Access is checked for the user the message is for, so two users may get different lists and
   // counts.
   if (object->getType() != DCO_TYPE_ITEM || object->getStatus() != ITEM_STATUS_ACTIVE ||
       object->getInstanceDiscoveryMethod() != IDM_NONE || !object->hasAccess(lists->userId))
      return true;
   // The two flags are tested independently, and an item with both is written to both lists. The
   // first record lands at the base id, the third at the base plus two record sizes.
   if (object->getFlags() & DCObject::SHOW_IN_OBJECT_OVERVIEW)
      object->fillLastValueSummaryMessage(lists->msg,
                                          VID_OVERVIEW_DCI_LIST_BASE + DCObject::LAST_VALUE_RECORD_SIZE * lists->overviewCount++);
   if (object->getFlags() & DCObject::SHOW_ON_OBJECT_TOOLTIP)
      object->fillLastValueSummaryMessage(lists->msg, VID_TOOLTIP_DCI_LIST_BASE + DCObject::LAST_VALUE_RECORD_SIZE * lists->tooltipCount++);
   return true;
}
} // namespace

int DataCollectionTarget::getAdditionalMostCriticalStatus(StringBuffer *explanation)
{
   // Without a contributing item the result stays STATUS_UNKNOWN.
   StatusWalk walk{getObjectClass() == OBJECT_CLUSTER, explanation, STATUS_UNKNOWN};
   enumDCObjects(AddItemStatus, &walk);
   return walk.status;
}

void DataCollectionTarget::fillMessageUnlockedEssential(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionOwner::fillMessageUnlockedEssential(msg, userId);
   MessageLists lists{msg, userId, 0, 0};
   enumDCObjects(AddListedItem, &lists);
   // The counts are known only after the walk; they are written even when zero.
   msg->setField(VID_OVERVIEW_DCI_COUNT, lists.overviewCount);
   msg->setField(VID_TOOLTIP_DCI_COUNT, lists.tooltipCount);
}
