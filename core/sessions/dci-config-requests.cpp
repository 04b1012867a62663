// A client's editing of the data collection items of a target or template:
// the item list it opens, single items, their status, copies and moves to
// another owner, and bulk changes. Templates and clusters pass item changes
// on to their targets only when committed; while this session has such an
// owner's list open, the commit waits for the list's close, so that a
// series of edits reaches the targets once.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"
#include "named-object-references.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <jansson.h>

#include <algorithm>
#include <memory>

namespace
{
// Serves the client's requests on item configuration along one path: find the owner and check
// rights, change the items, commit through applyDCIChangesUnlessOpen, and reply with what
// StoredChangeResult reports. The Find helpers that take a session answer a refusal themselves, so
// a null from them means the handler just returns. The requests share m_openDciLists, guarded by
// m_openDciListsLock: openNodeDCIList enters an owner, closeNodeDCIList commits and removes it,
// and the edits in between look there to decide whether to commit.
constexpr uint32_t DC_READ = OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG;

// The casts to DataCollectionOwner in this file rest on this test, so a class accepted here must
// derive from that type.
bool IsItemOwner(const NetObj &object)
{
   return object.isDataCollectionTarget() || (object.getObjectClass() == OBJECT_TEMPLATE);
}

// Null when there is no such object or it owns no items.
std::shared_ptr<DataCollectionOwner> FindItemOwner(uint32_t objectId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if ((object == nullptr) || !IsItemOwner(*object))
      return nullptr;
   return std::static_pointer_cast<DataCollectionOwner>(object);
}

// The owner of a request that reads its item configuration when the user
// may; null once the refusal was answered, audited when a refusal text
// (whose %ls is the owner's name) is given.
std::shared_ptr<DataCollectionOwner> FindOwnerToRead(ClientSession &session, const OVCPMessage &request, const wchar_t *refusal)
{
   // FindItemOwner gives null both for a missing object and for one without items, so both are
   // answered with RCC_INVALID_OBJECT_ID.
   std::shared_ptr<DataCollectionOwner> owner = FindItemOwner(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (owner == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return nullptr;
   }
   if (owner->checkAccessRights(session.getUserId(), DC_READ))
      return owner;
   if (refusal != nullptr)
      session.writeAuditLog(L"OBJECTS", false, owner->getId(), refusal, owner->getName());
   session.sendResult(request.getId(), RCC_ACCESS_DENIED);
   return nullptr;
}

// The owner of a status change, a copy or a bulk update: RCC_INVALID_OBJECT_ID
// when missing, RCC_INCOMPATIBLE_OPERATION when it owns no items.
uint32_t FindItemOwnerStrict(uint32_t objectId, std::shared_ptr<DataCollectionOwner> *owner)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   if (!IsItemOwner(*object))
      return RCC_INCOMPATIBLE_OPERATION;
   *owner = std::static_pointer_cast<DataCollectionOwner>(object);
   return RCC_SUCCESS;
}

// The owner of a status change or bulk update when the user may modify it;
// null once the refusal was answered (and, for a missing right, audited
// with the refusal, whose %ls is the owner's name when it has one).
std::shared_ptr<DataCollectionOwner> FindOwnerToModify(ClientSession &session, const OVCPMessage &request, const wchar_t *refusal)
{
   std::shared_ptr<DataCollectionOwner> owner;
   uint32_t rcc = FindItemOwnerStrict(request.getFieldAsUInt32(VID_OBJECT_ID), &owner);
   // The result is tested first because owner is still null after a failed lookup.
   if ((rcc == RCC_SUCCESS) && !owner->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY))
   {
      session.writeAuditLog(L"OBJECTS", false, owner->getId(), refusal, owner->getName());
      rcc = RCC_ACCESS_DENIED;
   }
   if (rcc == RCC_SUCCESS)
      return owner;
   session.sendResult(request.getId(), rcc);
   return nullptr;
}

// A copy names the item's source node and related object anew on its
// destination, where they could then be pointed at another metric.
bool MayCopyReferences(ClientSession &session, const DataCollectionOwner &destination, const DCObject &item)
{
   // The checks stop at the first refusal, so an item with an unusable source node does not have
   // its related object checked.
   return (RefuseUnusableNamedObject(session, destination.getId(), item.getSourceNode(), RIGHTS_TO_ACT_THROUGH) == RCC_SUCCESS) &&
          (RefuseUnusableNamedObject(session, destination.getId(), item.getRelatedObject(), RIGHTS_TO_ACT_THROUGH) == RCC_SUCCESS);
}

// The first VID_NUM_ITEMS identifiers of VID_ITEM_LIST, as many as it holds.
IntegerArray<uint32_t> ReadItemList(const OVCPMessage &request)
{
   IntegerArray<uint32_t> all = ReadInt32Array(request, VID_ITEM_LIST);
   // The smaller of the two counts wins: a stated 5 with three identifiers sent gives three, and a
   // stated 2 gives the first two. This keeps the loop within the array.
   int count = std::min(ReadListCount(request, VID_NUM_ITEMS), all.size());
   IntegerArray<uint32_t> ids(count);
   for (int i = 0; i < count; i++)
      ids.add(all.get(i));
   return ids;
}

void WriteItemAudit(ClientSession &session, const DataCollectionOwner &owner, uint32_t dciId, json_t *oldValue, json_t *newValue)
{
   // The missing value tells the kind of change: no old value means created, no new one deleted,
   // and both present updated. The values stay the caller's to release.
   const wchar_t *change = (oldValue == nullptr) ? L"created" : ((newValue == nullptr) ? L"deleted" : L"updated");
   session.writeAuditLogWithValues(L"OBJECTS", true, owner.getId(), oldValue, newValue,
                                   L"Data collection configuration item [%u] on object %ls %ls", dciId, owner.getName(), change);
}

// A new, disabled item or table named "no name" with the defaults, added to
// the owner; 0 with the result code when it cannot be.
uint32_t CreateItem(const std::shared_ptr<DataCollectionOwner> &owner, int type, uint32_t *rcc)
{
   uint32_t id = CreateUniqueId(IDG_ITEM);
   // An identifier of 0 stands for failure, which is also how this function reports its own
   // failures.
   if (id == 0)
   {
      *rcc = RCC_DB_FAILURE;
      return 0;
   }
   DCObject *item;
   if (type == DCO_TYPE_ITEM)
      item = new DCItem(id, L"no name", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                        nullptr, owner);
   else if (type == DCO_TYPE_TABLE)
      item = new DCTable(id, L"no name", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, owner);
   else
   {
      *rcc = RCC_INVALID_ARGUMENT;
      return 0;
   }
   // Set before the owner takes the item, so that it joins already disabled.
   item->setStatus(ITEM_STATUS_DISABLED, false, false);
   // Once added, the item belongs to the owner and is no longer touched here. A refused one is
   // still ours and must be deleted.
   if (!owner->addDCObject(item, false, false))
   {
      delete item;
      *rcc = RCC_DCI_NOT_ADDED;
      return 0;
   }
   *rcc = RCC_SUCCESS;
   return id;
}

// The positions the new thresholds took in the request's list and the
// identifiers they got, as 32-bit values in network byte order.
void SetNewThresholds(OVCPMessage *reply, uint32_t count, const uint32_t *positions, const uint32_t *ids)
{
   // The two arrays run in parallel with count entries each: the threshold at positions[i] got the
   // identifier ids[i].
   reply->setField(VID_NEW_THRESHOLD_COUNT, static_cast<int32_t>(count));
   reply->setFieldFromInt32Array(VID_NEW_THRESHOLD_POSITIONS, count, positions);
   reply->setFieldFromInt32Array(VID_NEW_THRESHOLD_IDS, count, ids);
}
} // namespace

// Commits pending item changes now or leaves them for the close. The requests that edit items call
// this after their changes and before they ask StoredChangeResult.
void ClientSession::applyDCIChangesUnlessOpen(DataCollectionOwner &owner)
{
   // The commit waits just when both hold: the owner defers its changes and this session has its
   // list open. A list open in another session does not hold it back, and what waits is committed
   // by closeNodeDCIList.
   if (!owner.isApplyDCIChangesDeferred() || !hasOpenDciList(owner.getId()))
      owner.applyDCIChanges(false);
}

void ClientSession::openNodeDCIList(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionOwner> owner =
       FindOwnerToRead(*this, request, L"Access denied on reading data collection configuration for object %ls");
   if (owner == nullptr)
      return;
   uint32_t objectId = owner->getId();
   // A list opened for viewing is not entered, so it does not delay the commit of later edits.
   if (!request.getFieldAsBoolean(VID_VIEW_ONLY))
   {
      // The lock covers just the insertion and is released before anything is sent. The owner is
      // entered before the reply, so that an edit the client sends on receiving it already finds
      // the list open.
      LockGuard guard(m_openDciListsLock);
      m_openDciLists.insert(objectId);
   }
   sendResult(request.getId(), RCC_SUCCESS);
   // The items follow the result under the same request identifier, each message going out through
   // this session.
   owner->sendItemsToClient(getUserId(), request.getId(), [this](const OVCPMessage &msg) { return sendMessage(msg); });
}

void ClientSession::closeNodeDCIList(const OVCPMessage &request)
{
   // No refusal text is passed, so a refused close is answered but not audited.
   std::shared_ptr<DataCollectionOwner> owner = FindOwnerToRead(*this, request, nullptr);
   if (owner == nullptr)
      return;
   uint32_t objectId = owner->getId();
   // Applied directly and not through applyDCIChangesUnlessOpen, which would still find the list
   // open and put the commit off again.
   owner->applyDCIChanges(false);
   // A request that just commits leaves the list open, so later edits go on waiting for the next
   // commit or the close.
   if (!request.getFieldAsBoolean(VID_COMMIT_ONLY))
   {
      LockGuard guard(m_openDciListsLock);
      auto open = m_openDciLists.find(objectId);
      // A close without a matching open removes nothing, and erasing by iterator takes out a
      // single entry.
      if (open != m_openDciLists.end())
         m_openDciLists.erase(open);
   }
   // The client learns here whether the changes were stored, including those made while the list
   // was open.
   sendResult(request.getId(), StoredChangeResult(owner));
}

void ClientSession::getDCObject(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionOwner> owner =
       FindOwnerToRead(*this, request, L"Access denied on getting data collection item for object %ls");
   if (owner == nullptr)
      return;
   std::shared_ptr<DCObject> item = owner->getDCObjectById(request.getFieldAsUInt32(VID_DCI_ID), getUserId(), true);
   // A null from the lookup, which is also given the user, is answered as an invalid item.
   if (item == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_DCI_ID);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   item->createMessage(&reply);
   sendMessage(reply);
}

// Deletes, creates or updates one item: the request code marks a deletion, and otherwise an
// identifier of 0 asks for a new item. An object that owns no items is answered with
// RCC_INVALID_OBJECT_ID, where FindOwnerToModify would give RCC_INCOMPATIBLE_OPERATION.
void ClientSession::modifyNodeDCI(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionOwner> owner = FindItemOwner(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (owner == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!owner->checkAccessRights(getUserId(), OBJECT_ACCESS_MODIFY))
   {
      writeAuditLog(L"OBJECTS", false, owner->getId(), L"Access denied on changing data collection configuration for object %ls",
                    owner->getName());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   int type = request.getFieldAsInt16(VID_DCOBJECT_TYPE);
   uint32_t dciId = request.getFieldAsUInt32(VID_DCI_ID);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());

   if (request.getCode() == CMD_DELETE_NODE_DCI)
   {
      uint32_t rcc = RCC_SUCCESS;
      // Filled in by the deletion, as the audit needs the item's old state after the item itself
      // is gone.
      json_t *oldValue = nullptr;
      bool deleted = owner->deleteDCObject(dciId, true, getUserId(), &rcc, &oldValue);
      if (rcc == RCC_ACCESS_DENIED)
         writeAuditLog(L"OBJECTS", false, owner->getId(), L"Access denied on delete data collection configuration item [%u] for object %ls",
                       dciId, owner->getName());
      if (deleted)
      {
         applyDCIChangesUnlessOpen(*owner);
         WriteItemAudit(*this, *owner, dciId, oldValue, nullptr);
         // The deletion worked in memory, so the reply now depends on whether the change was
         // stored.
         rcc = StoredChangeResult(owner);
      }
      // This runs on failure too, since json_decref accepts null.
      json_decref(oldValue);
      sendResult(request.getId(), rcc);
      return;
   }

   // Stays null for a new item, which is how RefuseUnusableItemReferences can tell the two cases
   // apart.
   std::shared_ptr<DCObject> item;
   if (dciId != 0)
   {
      item = owner->getDCObjectById(dciId, getUserId(), true);
      // The type in the request must be that of the item, so an update cannot treat a table as an
      // item or the reverse.
      if ((item == nullptr) || (item->getType() != type))
      {
         sendResult(request.getId(), RCC_INVALID_DCI_ID);
         return;
      }
   }
   // Before a new item is made, so that a refusal leaves none behind.
   if ((type == DCO_TYPE_ITEM) && !MessageThresholdSampleCountsInRange(request))
   {
      ovlog_debug_tag(L"dc.config", 4, L"Change of DCI [%u] on object %ls [%u] refused: threshold sample count outside 0 to %u", dciId,
                      owner->getName(), owner->getId(), MAX_THRESHOLD_SAMPLE_COUNT);
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   // This too comes before CreateItem, so a refused reference leaves neither a new item nor a
   // half-made change.
   uint32_t refused = RefuseUnusableItemReferences(*this, owner->getId(), item.get(), request);
   if (refused != RCC_SUCCESS)
   {
      sendResult(request.getId(), refused);
      return;
   }
   json_t *oldValue = nullptr;
   if (dciId == 0)
   {
      uint32_t rcc;
      dciId = CreateItem(owner, type, &rcc);
      if (dciId == 0)
      {
         sendResult(request.getId(), rcc);
         return;
      }
      // The identifier is sent back just for a new item, as the client knows the one it asked to
      // update.
      reply.setField(VID_DCI_ID, dciId);
   }
   else
   {
      // Taken before the update, which would overwrite the old values the audit compares.
      oldValue = item->toJson();
   }

   // The update hands its threshold results out through these three. The buffers are released at
   // the end of the method whether or not the update succeeded.
   uint32_t count = 0;
   uint32_t *positions = nullptr;
   uint32_t *ids = nullptr;
   uint32_t rcc = owner->updateDCObject(dciId, request, &count, &positions, &ids, getUserId());
   if (rcc == RCC_SUCCESS)
   {
      // The item is looked up again to report its state after the update. When it can no longer be
      // found, the notification is skipped and the audit gets no new value.
      std::shared_ptr<DCObject> updated = owner->getDCObjectById(dciId, getUserId(), true);
      json_t *newValue = nullptr;
      if (updated != nullptr)
      {
         NotifyClientsOnDCIUpdate(*owner, *updated);
         newValue = updated->toJson();
      }
      // The threshold fields are part of the reply for items and are left out for tables.
      if (type == DCO_TYPE_ITEM)
         SetNewThresholds(&reply, count, positions, ids);
      applyDCIChangesUnlessOpen(*owner);
      WriteItemAudit(*this, *owner, dciId, oldValue, newValue);
      json_decref(newValue);
      // A change made but not stored must not be reported as a success, so this result replaces
      // the one from the update.
      rcc = StoredChangeResult(owner);
   }
   else if (rcc == RCC_ACCESS_DENIED)
   {
      writeAuditLog(L"OBJECTS", false, owner->getId(), L"Access denied on change data collection configuration item [%u] for object %ls",
                    dciId, owner->getName());
   }
   MemFree(positions);
   MemFree(ids);
   json_decref(oldValue);
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}

void ClientSession::changeDCIStatus(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionOwner> owner =
       FindOwnerToModify(*this, request, L"Access denied on changing data collection configuration state for object %ls");
   if (owner == nullptr)
      return;

   int status = request.getFieldAsInt16(VID_DCI_STATUS);
   uint32_t rcc;
   IntegerArray<uint32_t> ids = ReadItemList(request);
   // The results array is owned here and holds one code for each identifier, in the same order,
   // which is why both are read with one index below.
   std::unique_ptr<IntegerArray<uint32_t>> results(owner->setItemStatus(ids, status, getUserId(), true));
   int succeeded = 0;
   for (int i = 0; i < ids.size(); i++)
   {
      uint32_t result = results->get(i);
      if (result == RCC_SUCCESS)
      {
         succeeded++;
         writeAuditLog(L"OBJECTS", true, owner->getId(), L"Data collection configuration item [%u] on object %ls changed status to  %ls",
                       ids.get(i), owner->getName(), (status != ITEM_STATUS_ACTIVE) ? L"disabled" : L"activated");
      }
      else if (result == RCC_ACCESS_DENIED)
      {
         writeAuditLog(L"OBJECTS", false, owner->getId(), L"Access denied on changing data collection item [%u] state for object %ls ",
                       ids.get(i), owner->getName());
      }
   }

   // A single item passes on its own success or denial and turns other failures into
   // RCC_INVALID_DCI_ID. With three items, three successes give RCC_SUCCESS, two give
   // RCC_PARTIAL_SUCCESS and none gives RCC_ACCESS_DENIED whatever the separate codes were. An
   // empty list counts as a success, since 0 equals 0.
   if (ids.size() == 1)
      rcc = ((results->get(0) == RCC_SUCCESS) || (results->get(0) == RCC_ACCESS_DENIED)) ? results->get(0) : RCC_INVALID_DCI_ID;
   else if (succeeded == ids.size())
      rcc = RCC_SUCCESS;
   else
      rcc = (succeeded > 0) ? RCC_PARTIAL_SUCCESS : RCC_ACCESS_DENIED;

   // Nothing is committed when no status changed. A failure to store replaces the result, while a
   // stored change leaves a partial success as it was.
   if (succeeded > 0)
   {
      applyDCIChangesUnlessOpen(*owner);
      uint32_t stored = StoredChangeResult(owner);
      if (stored != RCC_SUCCESS)
         rcc = stored;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   // The separate codes go back in the order of the identifiers, so the client can see which items
   // failed behind a partial success.
   reply.setFieldFromInt32Array(VID_ITEM_LIST, static_cast<size_t>(results->size()), results->getBuffer());
   sendMessage(reply);
}

// Copies items one by one, and for a move deletes each original once its copy is in place. A
// failure on one item is counted and does not stop the rest.
void ClientSession::copyDCI(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionOwner> source, destination;
   // Both owners are looked up before either result is judged. With a source that owns no items
   // and a missing destination, the answer is RCC_INVALID_OBJECT_ID.
   uint32_t rcc = FindItemOwnerStrict(request.getFieldAsUInt32(VID_SOURCE_OBJECT_ID), &source);
   uint32_t destinationRcc = FindItemOwnerStrict(request.getFieldAsUInt32(VID_TARGET_OBJECT_ID), &destination);
   // A missing object outranks one that owns no items.
   if ((rcc == RCC_SUCCESS) || (destinationRcc == RCC_INVALID_OBJECT_ID))
      rcc = destinationRcc;
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   bool move = request.getFieldAsBoolean(VID_MOVE_FLAG);
   uint32_t userId = getUserId();
   // A move also deletes from the source, so it needs the right to modify there as well as the
   // right to read.
   if (!source->checkAccessRights(userId, move ? (OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY) : OBJECT_ACCESS_READ) ||
       !destination->checkAccessRights(userId, OBJECT_ACCESS_MODIFY))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   int errors = 0;
   IntegerArray<uint32_t> ids = ReadItemList(request);
   for (uint32_t id : ids)
   {
      std::shared_ptr<DCObject> item = source->getDCObjectById(id, userId, true);
      // The null test must come first, as the other two use the item. The reference check is last
      // because it works on an item the user is known to have access to.
      if ((item == nullptr) || !item->hasAccess(userId) || !MayCopyReferences(*this, *destination, *item))
      {
         errors++;
         continue;
      }
      DCObject *copy = item->clone();
      // The copy becomes the destination's own item, so its link to a template and the override
      // flag that goes with it are removed. Otherwise it would still pass for an item that came
      // from a template.
      copy->setTemplateId(0, 0);
      copy->setFlags(copy->getFlags() & ~DCObject::TEMPLATE_OVERRIDE);
      uint32_t newId = CreateUniqueId(IDG_ITEM);
      copy->changeBinding(newId, destination, false);
      // Taken after the new binding, so that the audit shows the copy as it will be stored there,
      // and before the owner takes the copy, after which it is not ours to read.
      json_t *copyValue = copy->toJson();
      if (!destination->addDCObject(copy, false, true))
      {
         // The destination did not take the copy, so it must be freed here, and the original stays
         // even for a move.
         delete copy;
         json_decref(copyValue);
         errors++;
         continue;
      }
      writeAuditLogWithValues(L"OBJECTS", true, destination->getId(), nullptr, copyValue,
                              L"Data collection configuration item [%u] on object %ls copied from %ls [%u]", newId, destination->getName(),
                              source->getName(), source->getId());
      json_decref(copyValue);
      if (!move)
         continue;
      json_t *oldValue = nullptr;
      // The original goes after its copy was added, so a failure does not lose the item. If the
      // deletion fails, the item remains on both owners and counts as an error.
      if (source->deleteDCObject(id, true, userId, nullptr, &oldValue))
         writeAuditLogWithValues(L"OBJECTS", true, source->getId(), oldValue, nullptr,
                                 L"Data collection configuration item [%u] on object %ls deleted (moved to %ls [%u])", id,
                                 source->getName(), destination->getName(), destination->getId());
      else
         errors++;
      json_decref(oldValue);
   }

   // The commit follows the loop, so that a request for many items passes them on once and not
   // item by item.
   applyDCIChangesUnlessOpen(*destination);
   if (move)
      applyDCIChangesUnlessOpen(*source);
   // The source is asked just for a move and after the destination was stored, so the first
   // failure is the one reported.
   rcc = StoredChangeResult(destination);
   if (move && (rcc == RCC_SUCCESS))
      rcc = StoredChangeResult(source);
   // A failure to store outranks errors on single items. A move of five items with one refused and
   // the rest stored ends in RCC_DCI_COPY_ERRORS, although four were moved.
   if ((rcc == RCC_SUCCESS) && (errors != 0))
      rcc = RCC_DCI_COPY_ERRORS;
   sendResult(request.getId(), rcc);
   // Queued after the reply, so the client does not wait for the update of a template's or
   // cluster's targets.
   int destinationClass = destination->getObjectClass();
   if ((destinationClass == OBJECT_TEMPLATE) || (destinationClass == OBJECT_CLUSTER))
      destination->queueUpdate();
}

void ClientSession::bulkDCIUpdate(const OVCPMessage &request)
{
   std::shared_ptr<DataCollectionOwner> owner = FindOwnerToModify(*this, request, L"Access denied on DCI bulk update");
   if (owner == nullptr)
      return;
   // The owner applies the request to its items in one call and returns how many changed, which
   // goes back in VID_NUM_ITEMS.
   int changed = owner->updateMultipleDCObjects(request, getUserId());
   applyDCIChangesUnlessOpen(*owner);
   // One record covers the whole update; single items are not listed in it.
   writeAuditLog(L"OBJECTS", true, owner->getId(), L"Successful bulk DCI update");
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, StoredChangeResult(owner));
   reply.setField(VID_NUM_ITEMS, static_cast<uint32_t>(changed));
   sendMessage(reply);
}
