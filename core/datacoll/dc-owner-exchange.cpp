// An owner's whole item set towards clients, the event subsystem and the
// configuration imports. Walks hold the item list's read lock so that a
// client gets a consistent snapshot; an import's merge holds the write
// lock and matches items by GUID, so importing the same file again finds
// the items it made the first time.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-events-reference.h"

#include <ovconfig.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <algorithm>

static const wchar_t DEFAULT_IMPORTED_NAME[] = L"Unnamed Object";

// Sends one message per visible item and then a closing one. The closing message goes out even if
// the list is empty or the user may see nothing, so the client knows when to stop waiting.
void DataCollectionOwner::sendItemsToClient(uint32_t userId, uint32_t requestId, const std::function<bool(const OVCPMessage &)> &send) const
{
   OVCPMessage msg(CMD_NODE_DCI, requestId);
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if (!item->hasAccess(userId))
      {
         ovlog_debug_tag(L"obj.dc", 6, L"DataCollectionOwner::sendItemsToClient: denied access to DCObject %u for user %u", item->getId(),
                         userId);
         continue;
      }
      item->createMessage(&msg);
      send(msg);
      // The message object is reused, and fields left over from one item would show up in the
      // next.
      msg.deleteAllFields();
   }
   m_itemsLock.unlock();
   msg.setEndOfSequence();
   send(msg);
}

void DataCollectionOwner::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageUnlocked(msg, userId);
   // The list has a lock of its own, so its size is read under that one.
   m_itemsLock.readLock();
   msg->setField(VID_NUM_ITEMS, static_cast<uint32_t>(m_items.size()));
   m_itemsLock.unlock();
}

uint32_t DataCollectionOwner::getDataCollectionSummary(OVCPMessage *msg, bool objectTooltipOnly, bool overviewOnly,
                                                       bool includeNoValueObjects, uint32_t userId)
{
   // This version works only for callers that also accept items without values; others get an
   // error and an untouched message.
   if (!includeNoValueObjects)
      return RCC_INCOMPATIBLE_OPERATION;
   uint32_t count = 0;
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      // The counter moves on only for items that are included, so the records lie without gaps. If
      // the first and third item qualify, they start at VID_LIST_BASE and one
      // LAST_VALUE_RECORD_SIZE after it.
      if (item->isInSummary(objectTooltipOnly, overviewOnly, userId))
         item->fillLastValueSummaryMessage(msg, VID_LIST_BASE + DCObject::LAST_VALUE_RECORD_SIZE * count++);
   }
   m_itemsLock.unlock();
   msg->setField(VID_NUM_ITEMS, count);
   return RCC_SUCCESS;
}

// Like the message version, but appends to the caller's array. An empty filter accepts everything.
// The filter runs under the read lock and must not change the item list.
uint32_t DataCollectionOwner::getDataCollectionSummary(json_t *values, bool objectTooltipOnly, bool overviewOnly,
                                                       bool includeNoValueObjects, uint32_t userId, std::function<bool(DCObject *)> filter)
{
   if (!includeNoValueObjects)
      return RCC_INCOMPATIBLE_OPERATION;
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if (item->isInSummary(objectTooltipOnly, overviewOnly, userId) && (!filter || filter(item.get())))
         json_array_append_new(values, item->lastValueToJSON());
   }
   m_itemsLock.unlock();
   return RCC_SUCCESS;
}

// Only the item kinds with thresholds post events.
static void AddItemEvents(DCObject *item, HashSet<uint32_t> *eventCodes)
{
   if (item->getType() == DCO_TYPE_ITEM)
      static_cast<DCItem *>(item)->getEventList(eventCodes);
   else if (item->getType() == DCO_TYPE_TABLE)
      static_cast<DCTable *>(item)->getEventList(eventCodes);
}

static bool IsItemUsingEvent(DCObject *item, uint32_t eventCode)
{
   if (item->getType() == DCO_TYPE_ITEM)
      return static_cast<DCItem *>(item)->isUsingEvent(eventCode);
   if (item->getType() == DCO_TYPE_TABLE)
      return static_cast<DCTable *>(item)->isUsingEvent(eventCode);
   return false;
}

// The caller owns the returned set. An event used by several items appears in it once.
HashSet<uint32_t> *DataCollectionOwner::getRelatedEventsList() const
{
   auto eventCodes = new HashSet<uint32_t>();
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
      AddItemEvents(item.get(), eventCodes);
   m_itemsLock.unlock();
   return eventCodes;
}

void DataCollectionOwner::getEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references) const
{
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      // Each reference names the item first and then this owner, so that the user can be shown
      // where the event is used.
      if (IsItemUsingEvent(item.get(), eventCode))
         references->add(new EventReference(EVENT_REFERENCE_DCI, item->getId(), item->getGuid(), item->getName(), item->getDescription(),
                                            id, guid, name));
   }
   m_itemsLock.unlock();
}

// A file without a name gives the default one.
static void ImportedName(const wchar_t *text, wchar_t *name)
{
   // Longer names are cut to fit NAME_SIZE and stay terminated.
   wcslcpy(name, (text != nullptr) ? text : DEFAULT_IMPORTED_NAME, NetObj::NAME_SIZE);
}

// The caller holds the write lock and commits. Nothing kept means everything goes, so an import
// without a dataCollection section empties the list.
void DataCollectionOwner::deleteItemsNotImported(const std::vector<uuid> &keptGuids)
{
   // The ids are collected first, because deleteDCObject removes entries from the list this loop
   // walks.
   IntegerArray<uint32_t> deleted;
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      uuid itemGuid = item->getGuid();
      if (std::none_of(keptGuids.begin(), keptGuids.end(), [&itemGuid](const uuid &kept) { return kept.equals(itemGuid); }))
         deleted.add(item->getId());
   }
   for (uint32_t itemId : deleted)
      deleteDCObject(itemId, false, 0, nullptr, nullptr);
}

namespace
{
// How an import finds the item of a GUID and kind, updates it from an entry
// and adds the items it makes; the caller holds the item list lock for
// writing.
template <typename Entry> struct ImportMerge
{
   std::function<std::shared_ptr<DCObject>(const uuid &, int)> find;
   std::function<void(DCObject *, Entry)> update;
   // Takes ownership of the item and puts it into the list.
   std::function<void(DCObject *)> append;
   // Grows over all sections of one import; deleteItemsNotImported then deletes each item whose
   // GUID is not in here.
   std::vector<uuid> keptGuids;

   // Updates the item of the entry's GUID and kind, else adds the one
   // create makes; the GUID the item ends with is kept. An item of the other
   // kind under the same GUID is no match: were it one, every import of the
   // file would add the entry's item anew beside it. An item made without an
   // identifier (the database refused it) is dropped: items under 0 would be
   // one in the list and in the tables.
   void merge(int type, Entry entry, const uuid &guid, const std::function<DCObject *(Entry)> &create)
   {
      // An entry without a GUID matches nothing and is added as a new item each time.
      std::shared_ptr<DCObject> existing = guid.isNull() ? nullptr : find(guid, type);
      if (existing != nullptr)
      {
         update(existing.get(), entry);
         keptGuids.push_back(existing->getGuid());
         return;
      }
      DCObject *created = create(entry);
      if (created->getId() == 0)
      {
         delete created;
         return;
      }
      append(created);
      // New items must be kept as well, or the clean-up at the end of the import would delete them
      // again.
      keptGuids.push_back(created->getGuid());
   }
};
} // namespace

// The caller holds the owner's item list lock.
static std::shared_ptr<DCObject> FindImportedItem(const DataCollectionOwner &owner, const uuid &guid, int type)
{
   // Looks as user 0, so access lists do not hide an item from the import, and takes no lock of
   // its own.
   return owner.getDCObjectByFilter([&guid, type](DCObject *item) { return (item->getType() == type) && item->getGuid().equals(guid); }, 0,
                                    false);
}

// Elements that are not objects are passed over.
static void MergeJsonItems(ImportMerge<json_t *> *import, json_t *array, int type, const std::function<DCObject *(json_t *)> &create)
{
   size_t i;
   json_t *entry;
   // A missing array counts as empty, so the loop does not run.
   json_array_foreach(array, i, entry)
   {
      if (json_is_object(entry))
         import->merge(type, entry, uuid::parse(json_object_get_text(entry, "guid")), create);
   }
}

// A missing guid gives a null one, which merge treats as no match.
static uuid EntryGuid(ConfigEntry *entry)
{
   const wchar_t *text = entry->getSubEntryValue(L"guid");
   return (text != nullptr) ? uuid::parse(text) : uuid();
}

void DataCollectionOwner::updateFromImport(ConfigEntry *config, ImportContext *context, bool scriptsInV5Syntax)
{
   {
      LockGuard guard(m_mutex);
      ImportedName(config->getSubEntryValue(L"name"), name);
      // Flags change only if the file has them, whereas a missing name is replaced by the default.
      if (config->findEntry(L"flags") != nullptr)
         m_flags = config->getSubEntryValueAsUInt(L"flags");
   }
   setComments(config->getSubEntryValue(L"comments"));

   // New items need a shared pointer to their owner, from which they keep a weak one.
   std::shared_ptr<DataCollectionOwner> owner = std::static_pointer_cast<DataCollectionOwner>(self());
   ImportMerge<ConfigEntry *> import{[this](const uuid &itemGuid, int type) { return FindImportedItem(*this, itemGuid, type); },
                                     [&](DCObject *item, ConfigEntry *entry) { item->updateFromImport(entry, scriptsInV5Syntax, context); },
                                     [this](DCObject *item)
                                     {
                                        m_items.add(std::shared_ptr<DCObject>(item));
                                        m_itemIndex.invalidate();
                                     },
                                     {}};
   auto makeItem = [&](ConfigEntry *entry) -> DCObject * { return new DCItem(entry, owner, scriptsInV5Syntax, context); };
   auto makeTable = [&](ConfigEntry *entry) -> DCObject * { return new DCTable(entry, owner, scriptsInV5Syntax, context); };
   // Held from the first lookup to the last deletion, so that no client sees a half-merged list.
   m_itemsLock.writeLock();
   ConfigEntry *section = config->findEntry(L"dataCollection");
   if (section != nullptr)
   {
      std::unique_ptr<ObjectArray<ConfigEntry>> items = section->getOrderedSubEntries(L"dci#*");
      for (ConfigEntry *entry : *items)
         import.merge(DCO_TYPE_ITEM, entry, EntryGuid(entry), makeItem);
      std::unique_ptr<ObjectArray<ConfigEntry>> tables = section->getOrderedSubEntries(L"dctable#*");
      for (ConfigEntry *entry : *tables)
         import.merge(DCO_TYPE_TABLE, entry, EntryGuid(entry), makeTable);
   }
   // Comes after both sections: run between them, it would delete the tables, whose GUIDs are not
   // yet in the list.
   deleteItemsNotImported(import.keptGuids);
   m_itemsLock.unlock();
   // Queued after the lock is released.
   queueUpdate();
}

// Follows the same steps as the version for configuration entries: own properties, merge of items
// and tables, then deletion of what the data does not list.
void DataCollectionOwner::updateFromImport(json_t *data, ImportContext *context)
{
   {
      LockGuard guard(m_mutex);
      String importedName = json_object_get_text(data, "name");
      // A value that is not a string counts as missing and gives the default name. The String
      // object must outlive this call, as cstr() points into it.
      ImportedName(json_is_string(json_object_get(data, "name")) ? importedName.cstr() : nullptr, name);
      json_t *flags = json_object_get(data, "flags");
      if (json_is_integer(flags))
         m_flags = static_cast<uint32_t>(json_integer_value(flags));
   }
   String comments = json_object_get_text(data, "comments");
   // Missing comments clear the old ones.
   setComments(json_is_string(json_object_get(data, "comments")) ? comments.cstr() : L"");

   std::shared_ptr<DataCollectionOwner> owner = std::static_pointer_cast<DataCollectionOwner>(self());
   ImportMerge<json_t *> import{[this](const uuid &itemGuid, int type) { return FindImportedItem(*this, itemGuid, type); },
                                [&](DCObject *item, json_t *entry) { item->updateFromImport(entry, context); },
                                [this](DCObject *item)
                                     {
                                        m_items.add(std::shared_ptr<DCObject>(item));
                                        m_itemIndex.invalidate();
                                     },
                                {}};
   m_itemsLock.writeLock();
   json_t *section = json_object_get(data, "dataCollection");
   if (json_is_object(section))
   {
      MergeJsonItems(&import, json_object_get(section, "dcis"), DCO_TYPE_ITEM,
                     [&](json_t *e) -> DCObject * { return new DCItem(e, owner, context); });
      // Tables go through the same merge object, so that their GUIDs join those of the items
      // before anything is deleted.
      MergeJsonItems(&import, json_object_get(section, "dcTables"), DCO_TYPE_TABLE,
                     [&](json_t *e) -> DCObject * { return new DCTable(e, owner, context); });
   }
   deleteItemsNotImported(import.keptGuids);
   m_itemsLock.unlock();
   queueUpdate();
}

// The caller owns the returned object. The base class fills it before m_mutex is taken; the lock
// covers only the reading of the flags.
json_t *DataCollectionOwner::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "flags", json_integer(m_flags));
   return json;
}
