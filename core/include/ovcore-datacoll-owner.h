// The objects that own data collection items: templates apply their items
// to the objects below them, and data collection targets (nodes, clusters,
// access points, mobile devices, ...) collect their own. The owner sits
// between NetObj and those classes so that data collection grows here.
//
// An owner keeps its items in insertion order, adds, deletes and re-enables
// them, changes their status, one item or many at once for clients, binds
// them to itself again, and finds them by identifier, GUID, texts, tag
// patterns, regular expressions and filters, always deciding per item
// whether the user may see it. Changes are marked and committed
// in batches by applyDCIChanges, which tells the subclass through
// onDataCollectionChange. An item deleted while the collector holds it
// leaves the list at once and deletes its data when the collection ends.
// Applying the owner to a target binds the target below it and copies
// every item onto it (ovcore-datacoll-target.h tells how the copies follow).
//
// Ownership: items are held by shared references; removing one from the
// list never destroys it while another holder still uses it.
//
// Thread-safety: the item list has a writer-preferring lock of its own;
// it is taken before an item's mutex or the object's mutex, never while
// either is held. The change marks are guarded by the object's mutex.
#pragma once

#include "ovcore-datacoll-item-index.h"
#include "ovcore-objects-netobj.h"

#include <ovarray.h>
#include <ovhash.h>
#include <ovmutex.h>
#include <ovuuid.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ConfigEntry;
class DCObject;
class DataCollectionTarget;
class EventReference;
class ImportContext;
class OVCPMessage;
class OVSL_Array;
class OVSL_VM;
class StringSet;
typedef struct json_t json_t;

// Change bit: the owner's data collection items and their states.
#define CHANGE_DATA_COLLECTION 0x00000004u

class DataCollectionOwner : public NetObj
{
 public:
   // For classes that load themselves from the database; the status stays
   // the one the class sets.
   DataCollectionOwner();
   // A new object of normal status: the name cut to NAME_SIZE - 1
   // characters, created now and unpublished until the object layer
   // publishes it; a null guid keeps the one the object layer gives.
   DataCollectionOwner(const wchar_t *name, const uuid &guid);

   // The hooks a subclass reacts with; empty here. Called with no lock of
   // the owner held.
   virtual void onDataCollectionLoad() {}
   virtual void onDataCollectionChange() {}
   virtual void onInstanceDiscoveryChange() {}
   // Commits the marks of a batch of item changes: marks the object
   // changed (and tells its clients) when items changed or forcedChange is
   // set, then calls the hooks.
   virtual void applyDCIChanges(bool forcedChange);
   // Binds the target below this owner when it is not yet and copies every
   // item onto it, removing the copies whose item is gone; false, copying
   // nothing, when the target cannot be bound. A cluster then carries the
   // items on to its members.
   virtual bool applyToTarget(const std::shared_ptr<DataCollectionTarget> &target);
   // Owners that commit only when the client closes its item list.
   virtual bool isApplyDCIChangesDeferred() const { return false; }
   // Whether the cluster resource an item is bound to is on this owner now,
   // so that the item is collected here: a node holds it while its cluster
   // places the resource on it; other owners follow no resource.
   virtual bool holdsClusterResource(uint32_t resourceId) const { return true; }

   // Persistence. The load reads the common part, the items in the order
   // the database returns them and their thresholds; the owner must
   // already be held by a shared pointer. The save writes the items only
   // when data collection changed; the delete removes every row of the
   // owner's items and detaches the items other objects copied from it.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;

   // Hands the work to the template updater (ovcore-datacoll-template-updates.h):
   // an apply for every data collection target among the children, or one
   // removal from a target, also deleting the items that came from here
   // when removeDCI is set.
   void queueUpdate();
   void queueRemoveFromTarget(uint32_t targetId, bool removeDCI);

   // Whether deleting the owner also deletes the items it made on its
   // targets. The first deletion request decides; later ones change
   // nothing. Undecided means yes.
   void decideDeletionRemovesItems(bool removeItems);
   bool deletionRemovesItems() const { return m_deletionRemovesItems.load() != 0; }

   // Empties the list; each item goes when its last reference does.
   void destroyItems();
   // Takes ownership of the item, makes it due at once and, unless it is
   // disabled, active; false, leaving the item the caller's, when the item
   // has no identifier (0) or the owner already has an item with that one.
   // alreadyLocked: the caller holds the item list lock for writing.
   // notify: clients get the item.
   bool addDCObject(DCObject *object, bool alreadyLocked, bool notify);
   // Removes the item (and the items its instance discovery created) and
   // disposes of it; rcc (may be null) gets the client result code and
   // jsonDescription (may be null) the item's JSON form, which the caller
   // owns. needLock false: the caller holds the item list lock for writing;
   // else the item's data is deleted and clients are told after the lock
   // is released.
   bool deleteDCObject(uint32_t itemId, bool needLock, uint32_t userId, uint32_t *rcc = nullptr, json_t **jsonDescription = nullptr);
   // The deletion of one item (and its instance discovery children) that
   // holds only once stored() answers true; stored runs with no lock of the
   // owner held, the items out of the list and their rows marked for the
   // owner's save to remove. Then they are disposed of as above; on false
   // they go back where they stood, their rows and data kept, and the
   // result is RCC_DB_FAILURE. Otherwise RCC_SUCCESS, RCC_ACCESS_DENIED or
   // RCC_INVALID_DCI_ID; jsonDescription as above, given on RCC_SUCCESS.
   // The caller commits the batch (applyDCIChanges) once it holds.
   uint32_t deleteDCObjectOnceStored(uint32_t itemId, uint32_t userId, const std::function<bool()> &stored, json_t **jsonDescription);
   // Final disposal of an item already out of the list: its rows go with
   // the owner's next save; its stored values are dropped now, or when the
   // collector releases a busy item.
   void deleteDCObject(const std::shared_ptr<DCObject> &object);
   // The rows of the items removed since the last save, in its transaction;
   // the items are forgotten once it commits.
   bool deleteRowsOfRemovedItems(db_handle_t *hdb);
   // The item's rows unless its last committed save wrote them as they are
   // now; what it wrote, with its digest, goes into written, remembered
   // once the save commits.
   bool saveItemRowsIfChanged(db_handle_t *hdb, const std::shared_ptr<DCObject> &item,
                              std::vector<std::pair<std::shared_ptr<DCObject>, uint64_t>> *written);
   // Removes the instance discovery children of the item; the caller holds
   // the item list lock for writing.
   void deleteChildDCIs(uint32_t itemId);
   // A client's change of one item: RCC_SUCCESS, RCC_ACCESS_DENIED or
   // RCC_INVALID_DCI_ID. The thresholds a single-value item got anew come
   // back in the three out-parameters (the caller frees the arrays); the
   // items a prototype's discovery made take its new definition. The
   // changes are committed when the client closes its item list.
   uint32_t updateDCObject(uint32_t itemId, const OVCPMessage &msg, uint32_t *numMaps, uint32_t **mapIndex, uint32_t **mapId,
                           uint32_t userId);
   // Hands a prototype's definition to the items its discovery made on this
   // owner; the caller holds the item list lock.
   void updateInstanceDiscoveryItems(DCObject *prototype);
   // Binds every item to this owner again, identifiers and texts unchanged.
   void associateItems();
   // One client result code per requested identifier, in request order;
   // the caller owns the result.
   IntegerArray<uint32_t> *setItemStatus(const IntegerArray<uint32_t> &itemIds, int status, uint32_t userId, bool userChange);
   // The client's bulk change of the items listed in the message: schedule,
   // retention, units and the end of disabled thresholds, each only when
   // given. Items the user may not see are skipped. Returns how many
   // changed.
   int updateMultipleDCObjects(const OVCPMessage &msg, uint32_t userId);

   // Single lookups: empty when nothing matches, or when the first item that
   // matches is one the user (0 is the system) may not see. lock false: the
   // caller holds the item list lock.
   std::shared_ptr<DCObject> getDCObjectById(uint32_t itemId, uint32_t userId, bool lock = true) const;
   std::shared_ptr<DCObject> getDCObjectByGUID(const uuid &guid, uint32_t userId, bool lock = true) const;
   std::shared_ptr<DCObject> getDCObjectByTemplateId(uint32_t templateItemId, uint32_t userId) const;
   // Texts compare ignoring case; the tag pattern is a wildcard pattern.
   std::shared_ptr<DCObject> getDCObjectByName(const wchar_t *name, uint32_t userId) const;
   // The first item of the name that the filter accepts, without a walk of
   // the list.
   std::shared_ptr<DCObject> getDCObjectByName(const wchar_t *name, const std::function<bool(DCObject *)> &filter, uint32_t userId) const;
   std::shared_ptr<DCObject> getDCObjectByDescription(const wchar_t *description, uint32_t userId) const;
   std::shared_ptr<DCObject> getDCObjectByTag(const wchar_t *tag, uint32_t userId) const;
   std::shared_ptr<DCObject> getDCObjectByTagPattern(const wchar_t *pattern, uint32_t userId) const;
   std::shared_ptr<DCObject> getDCObjectByFilter(const std::function<bool(DCObject *)> &filter, uint32_t userId, bool lock = true) const;
   // Moves whenever items are added or removed or an item's name, status,
   // origin, instance discovery or template changes: what a lookup found
   // still holds while it stands still.
   uint64_t getItemChangeCount() const { return m_itemIndex.changeCount(); }
   // Called by an item of this owner after such a change.
   void noteItemChange() const { m_itemIndex.noteItemChange(); }

   // Lists, in list order, of the items the user may see.
   SharedObjectArray<DCObject> getDCObjectsByFilter(const std::function<bool(DCObject *)> &filter, uint32_t userId) const;
   // Matches names (searchName) or descriptions anywhere, ignoring case;
   // null when the expression does not compile. The caller owns the result.
   SharedObjectArray<DCObject> *getDCObjectsByRegex(const wchar_t *regex, bool searchName, uint32_t userId) const;
   SharedObjectArray<DCObject> *getAllDCObjects(uint32_t userId) const;
   // Appends, as script objects of the VM, the items whose name,
   // description and user tag match their wildcard patterns (null: any;
   // letter case ignored), that relate to relatedObject (0: any) and that
   // the user may see.
   void getAllDCObjectsForOVSL(OVSL_Array *list, OVSL_VM *vm, const wchar_t *name, const wchar_t *description, const wchar_t *tag,
                               uint32_t relatedObject, uint32_t userId) const;
   // Stops at the first false from the callback and answers it. The item is
   // the list's own pointer, valid for the call; a callback that keeps it
   // copies it.
   bool enumDCObjects(bool (*callback)(const std::shared_ptr<DCObject> &item, uint32_t index, void *context), void *context) const;

   // The owner's whole item set as clients, the event subsystem and imports
   // see it. The item list's read lock is held for each walk; the imports
   // take the write lock after the object's mutex is released.
   //
   // The item messages the user may see, one CMD_NODE_DCI each under the
   // request's identifier, then an empty one ending the sequence, each
   // given to send (the client's session); a send that fails does not stop
   // the rest.
   void sendItemsToClient(uint32_t userId, uint32_t requestId, const std::function<bool(const OVCPMessage &)> &send) const;
   // Adds the count of all items, whatever the user may see.
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   // The last values of the items the user may see, each in its own block of
   // field identifiers, and their count; an owner that collects nothing
   // answers RCC_INCOMPATIBLE_OPERATION unless includeNoValueObjects. The
   // JSON form appends each item's JSON last value to the caller's array,
   // when the filter (if any) accepts the item.
   virtual uint32_t getDataCollectionSummary(OVCPMessage *msg, bool objectTooltipOnly, bool overviewOnly, bool includeNoValueObjects,
                                             uint32_t userId);
   virtual uint32_t getDataCollectionSummary(json_t *values, bool objectTooltipOnly, bool overviewOnly, bool includeNoValueObjects,
                                             uint32_t userId, std::function<bool(DCObject *)> filter);
   // Every event code an item can post; the caller owns the set.
   virtual HashSet<uint32_t> *getRelatedEventsList() const;
   // Appends a reference for every item that posts the event.
   virtual void getEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references) const;
   // Merges an exported item set: items are matched by GUID and kind and
   // updated, the others created, and the owner's items the file does not
   // list are deleted; then the targets are queued for the new set. Name,
   // flags and comments come from the file too.
   void updateFromImport(ConfigEntry *config, ImportContext *context, bool scriptsInV5Syntax);
   void updateFromImport(json_t *data, ImportContext *context);
   // The object's JSON form with its flag word.
   json_t *toJson(uint32_t flags) override;

   // True when one of the owner's items reads its values through that node.
   bool isDataCollectionSource(uint32_t nodeId) const;
   // The library scripts the items depend on; the caller owns the set.
   StringSet *getDCIScriptList() const;

 protected:
   // The items of a load, without their thresholds: an item or table query
   // that fails leaves that kind out. Nothing else sees the owner yet.
   void loadItemsFromDB(db_handle_t *hdb, db_statement_t **preparedStatements);
   void loadTablesFromDB(db_handle_t *hdb, db_statement_t **preparedStatements, const std::shared_ptr<DataCollectionOwner> &owner,
                         bool useStartupDelay);
   // False when the thresholds of an item cannot be read.
   bool loadItemThresholds(db_handle_t *hdb, db_statement_t **preparedStatements);
   // For subclasses whose work on the list must hold its lock throughout.
   WritePreferringRWLock &itemsLock() const { return m_itemsLock; }
   const SharedObjectArray<DCObject> &items() const { return m_items; }

 private:
   // The first item that matches; the caller holds the item list lock.
   std::shared_ptr<DCObject> findDCObject(const std::function<bool(DCObject *)> &match) const;
   // RCC_SUCCESS with the item, or why the user gets none (a denial logged
   // for the operation); the caller holds the item list lock.
   uint32_t findItemForUser(uint32_t itemId, uint32_t userId, const wchar_t *operation, std::shared_ptr<DCObject> *item) const;
   // Marks the item set changed under the object's mutex.
   void markItemsChanged(bool notify);
   // Takes the items the prototype's discovery made out of the list; the
   // caller holds the item list lock for writing.
   SharedObjectArray<DCObject> detachChildDCIs(uint32_t itemId);
   // Disposes of detached children and tells clients, child by child.
   void disposeChildDCIs(uint32_t itemId, const SharedObjectArray<DCObject> &children);
   // The item and the items its discovery made, taken out of the list,
   // each with the position it had, in list order; the caller holds the
   // item list lock for writing.
   std::vector<std::pair<int, std::shared_ptr<DCObject>>> takeOutWithChildren(const std::shared_ptr<DCObject> &item);
   // What takeOutWithChildren took, back where it stood and no longer
   // marked for the removal of its rows.
   void putBack(const std::vector<std::pair<int, std::shared_ptr<DCObject>>> &taken);
   // The item's rows go with the owner's next save.
   void markRowsForRemoval(const std::shared_ptr<DCObject> &object);
   // The stored values dropped now, or when the collector releases a busy item.
   void releaseRemovedItem(const std::shared_ptr<DCObject> &object);
   // The import's last step: deletes the items whose GUID the file did not
   // list; the caller holds the item list lock for writing.
   void deleteItemsNotImported(const std::vector<uuid> &keptGuids);

 protected:
   // Targets merge and unbind template copies under the same lock.
   SharedObjectArray<DCObject> m_items{128, 128};
   mutable WritePreferringRWLock m_itemsLock;
   // Dropped by every change of m_items.
   mutable DCObjectIndex m_itemIndex;

 private:
   bool m_itemsChanged = false;
   bool m_instanceDiscoveryChanged = false;
   // Out of m_items, their rows still stored; guarded by m_mutex.
   std::vector<std::shared_ptr<DCObject>> m_removedItems;
   std::atomic<int32_t> m_deletionRemovesItems{-1}; // -1 undecided, else 0 or 1
};
