// The trap mapping list: load, lookup by trap OID and the changes clients
// make. Every change commits its rows before it touches the list, so a
// refused write leaves memory and clients as they were.
#include "ovcore-comm-trap-mappings.h"
#include "ovcore-comm.h"
#include "ovcore-events-client-reply.h"
#include "ovcore-events-codes.h"
#include "ovcore-events-reference.h"
#include "ovcore-events-templates.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"

#include <ovarray.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>

#include <algorithm>
#include <cwchar>

// Keeps the trap mappings in memory as shared objects and the database as their lasting copy, with
// one mutex around the list. Binary client messages and JSON requests take the same path: find the
// current mapping, build a new object, save it, then swap it into the list and notify clients.
// Since an edit replaces the object instead of altering it, a reader that got a pointer from the
// OID lookup can go on using it after the lock is released. The mutex stays held during the
// database write, so changes run one after another. LoadTrapMappings fills the list and has to run
// before lookups can find stored mappings.
#define DEBUG_TAG L"snmp.trap"

// Order matters little for lookup, but a replaced mapping keeps its place while a new one goes to
// the end.
static std::vector<std::shared_ptr<SNMPTrapMapping>> s_mappings;
// Guards the list, not the objects in it. The static helpers that search or change the list don't
// take it themselves; their callers must already hold it.
static Mutex s_mappingsLock;

using MappingList = std::vector<std::shared_ptr<SNMPTrapMapping>>;

// The iterator is good only while the caller holds the lock, since an insert or erase by another
// thread could invalidate it.
static MappingList::iterator FindMappingEntry(uint32_t id)
{
   return std::find_if(s_mappings.begin(), s_mappings.end(), [id](const std::shared_ptr<SNMPTrapMapping> &m) { return m->id == id; });
}

static std::shared_ptr<SNMPTrapMapping> FindMappingLocked(uint32_t id)
{
   auto it = FindMappingEntry(id);
   return (it != s_mappings.end()) ? *it : nullptr;
}

// Ids stay unique in the list because an entry with the same id is overwritten, never added a
// second time.
static void AddOrReplaceLocked(const std::shared_ptr<SNMPTrapMapping> &mapping)
{
   auto it = FindMappingEntry(mapping->id);
   if (it != s_mappings.end())
      *it = mapping;
   else
      s_mappings.push_back(mapping);
}

// Returns false only when the main query fails. The list has been emptied by then, so a failed
// reload leaves no mappings, while a table without rows counts as a successful load.
bool LoadTrapMappings()
{
   LockGuard lock(s_mappingsLock);
   s_mappings.clear();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result =
       DBSelect(hdb, L"SELECT trap_id,snmp_oid,event_code,description,user_tag,guid,transformation_script FROM snmp_trap_cfg");
   bool loaded = (result != nullptr);
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
      {
         auto mapping = std::make_shared<SNMPTrapMapping>(result, row);
         // The row holds the mapping itself; its parameters are read separately over the same
         // connection before the mapping joins the list.
         mapping->loadParameters(hdb);
         s_mappings.push_back(mapping);
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_debug_tag(DEBUG_TAG, 2, L"%d trap mappings loaded", static_cast<int>(s_mappings.size()));
   return loaded;
}

// Finds the most specific mapping: an exact match ends the search, otherwise the longest mapped
// OID that is a prefix of the trap's wins. With 1.3.6.1.4.1.9 and 1.3.6.1.4.1.9.1 mapped, trap
// 1.3.6.1.4.1.9.1.5 takes the second, as its 8 elements beat 7. Returns null if nothing fits.
std::shared_ptr<SNMPTrapMapping> FindTrapMappingByOid(const SNMP_ObjectId &oid)
{
   LockGuard lock(s_mappingsLock);
   std::shared_ptr<SNMPTrapMapping> best;
   for (const std::shared_ptr<SNMPTrapMapping> &mapping : s_mappings)
   {
      // A mapping made by CreateNewTrapMapping is stored with an empty OID, so entries without a
      // usable one have to be passed over here.
      if (!mapping->objectId.isValid())
         continue;
      int relation = oid.compare(mapping->objectId);
      if (relation == SNMP_OID_EQUAL)
         return mapping;
      // The strict comparison keeps the earlier entry when two prefixes have the same length.
      if ((relation == SNMP_OID_LONGER) && ((best == nullptr) || (mapping->objectId.length() > best->objectId.length())))
         best = mapping;
   }
   return best;
}

// Sends one message per mapping, all with the caller's request id, then a closing one. An empty
// list sends just the closing message.
void SendTrapMappingsToClient(const ClientReply &send, uint32_t requestId)
{
   LockGuard lock(s_mappingsLock);
   OVCPMessage msg(CMD_TRAP_CFG_RECORD, requestId);
   for (const std::shared_ptr<SNMPTrapMapping> &mapping : s_mappings)
   {
      mapping->fillMessage(&msg);
      send(msg);
      // The message object is reused, so fields of one mapping must be removed before the next is
      // filled in, or optional ones could carry over.
      msg.deleteAllFields();
   }
   // Trap id 0 marks the end of the list. It can't be mistaken for a mapping, because the create
   // functions treat 0 from CreateUniqueId as a failure.
   msg.setField(VID_TRAP_ID, static_cast<uint32_t>(0));
   send(msg);
}

// Packs a short form of the whole list into one message, with the count first so the reader knows
// how many blocks follow.
void CreateTrapMappingMessage(OVCPMessage *msg)
{
   LockGuard lock(s_mappingsLock);
   msg->setField(VID_TRAP_MAPPING_COUNT, static_cast<uint32_t>(s_mappings.size()));
   uint32_t base = VID_LIST_BASE;
   for (const std::shared_ptr<SNMPTrapMapping> &mapping : s_mappings)
   {
      msg->setField(base, mapping->id);
      msg->setField(base + 1, mapping->description.cstr());
      msg->setFieldFromInt32Array(base + 2, mapping->objectId.length(), mapping->objectId.value());
      msg->setField(base + 3, mapping->eventCode);
      // Each mapping owns a block of ten field ids and uses the first four, so the third one
      // starts at VID_LIST_BASE + 20. Readers depend on this spacing.
      base += 10;
   }
}

static bool InsertEmptyMappingRow(const SNMPTrapMapping &mapping)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt =
       DBPrepare(hdb, L"INSERT INTO snmp_trap_cfg (guid,trap_id,snmp_oid,event_code,description,user_tag) VALUES (?,?,'',?,'','')");
   bool success = false;
   if (stmt != nullptr)
   {
      // Bind positions follow the question marks, not the column list: the OID is a literal
      // between the second and third, so the event code is number 3.
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, mapping.guid);
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, mapping.id);
      DBBind(stmt, 3, DB_SQLTYPE_INTEGER, mapping.eventCode);
      success = DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

// The mapping enters the list and the clients hear of it only once its rows are committed.
static void PublishMapping(const std::shared_ptr<SNMPTrapMapping> &mapping, uint32_t code)
{
   AddOrReplaceLocked(mapping);
   mapping->notifyClients(code);
}

// Makes a blank mapping for a client to fill in later through an update. The output id is written
// only on success.
uint32_t CreateNewTrapMapping(uint32_t *id)
{
   LockGuard lock(s_mappingsLock);
   uint32_t newId = CreateUniqueId(IDG_SNMP_TRAP);
   if (newId == 0)
      return RCC_DB_FAILURE;
   auto mapping = std::make_shared<SNMPTrapMapping>(uuid::generate(), newId);
   if (!InsertEmptyMappingRow(*mapping))
      return RCC_DB_FAILURE;
   PublishMapping(mapping, NOTIFY_TRAPCFG_CREATED);
   *id = newId;
   return RCC_SUCCESS;
}

// Replaces the whole mapping with what the message holds; nothing is merged from the current one
// except its GUID.
uint32_t UpdateTrapMappingFromMsg(const OVCPMessage &msg)
{
   LockGuard lock(s_mappingsLock);
   std::shared_ptr<SNMPTrapMapping> current = FindMappingLocked(msg.getFieldAsUInt32(VID_TRAP_ID));
   if (current == nullptr)
      return RCC_NO_SUCH_TRAP_MAPPING;
   // Checked before the constructor reads the OIDs out of the message.
   if (!SNMPTrapMapping::messageOidsFit(msg))
      return RCC_INVALID_ARGUMENT;
   auto changed = std::make_shared<SNMPTrapMapping>(msg);
   // The GUID identifies the mapping across edits, so it is carried over from the stored object
   // before saving.
   changed->guid = current->guid;
   uint32_t rcc = changed->saveToDatabase(false);
   if (rcc == RCC_SUCCESS)
      PublishMapping(changed, NOTIFY_TRAPCFG_MODIFIED);
   return rcc;
}

// Both tables are cleared in one transaction, so a failure in either delete keeps the mapping
// together with its parameters. The second delete is not tried if the first fails.
static bool DeleteMappingRows(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = DBBegin(hdb);
   if (success)
   {
      success = ExecuteQueryOnObject(hdb, id, L"DELETE FROM snmp_trap_cfg WHERE trap_id=?") &&
                ExecuteQueryOnObject(hdb, id, L"DELETE FROM snmp_trap_pmap WHERE trap_id=?");
      // The comma expression rolls back and then yields false, so a failed delete and a failed
      // commit both report failure.
      success = success ? DBCommit(hdb) : (DBRollback(hdb), false);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

uint32_t DeleteTrapMapping(uint32_t id)
{
   LockGuard lock(s_mappingsLock);
   // This iterator is still valid at the erase below because the lock is held across the database
   // work.
   auto it = FindMappingEntry(id);
   if (it == s_mappings.end())
      return RCC_NO_SUCH_TRAP_MAPPING;
   if (!DeleteMappingRows(id))
      return RCC_DB_FAILURE;
   s_mappings.erase(it);
   OVCPMessage msg(CMD_TRAP_CFG_UPDATE, 0);
   msg.setField(VID_NOTIFICATION_CODE, static_cast<uint32_t>(NOTIFY_TRAPCFG_DELETED));
   msg.setField(VID_TRAP_ID, id);
   NotifyClientSessions(msg, nullptr);
   return RCC_SUCCESS;
}

// Asks the database instead of the list and therefore takes no lock. The result is 0 both for an
// unknown GUID and for a failed query.
uint32_t ResolveTrapMappingGuid(const uuid &guid)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t id = 0;
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT trap_id FROM snmp_trap_cfg WHERE guid=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guid);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
            id = DBGetFieldUInt32(result, 0, 0);
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return id;
}

json_t *CreateTrapMappingExportRecord(uint32_t id)
{
   LockGuard lock(s_mappingsLock);
   std::shared_ptr<SNMPTrapMapping> mapping = FindMappingLocked(id);
   return (mapping != nullptr) ? mapping->createExportRecord() : nullptr;
}

// The caller owns the returned array, which is empty rather than null when there are no mappings.
// The append call takes over the reference of each element.
json_t *GetTrapMappingsAsJson()
{
   LockGuard lock(s_mappingsLock);
   json_t *list = json_array();
   for (const std::shared_ptr<SNMPTrapMapping> &mapping : s_mappings)
      json_array_append_new(list, mapping->toJson());
   return list;
}

json_t *GetTrapMappingAsJson(uint32_t id)
{
   LockGuard lock(s_mappingsLock);
   std::shared_ptr<SNMPTrapMapping> mapping = FindMappingLocked(id);
   return (mapping != nullptr) ? mapping->toJson() : nullptr;
}

// A text in the base its prefix gives (0x hexadecimal, a leading 0 octal),
// an integer as it is, true as 1; anything else is the fallback.
static uint32_t EventCodeFromJson(const json_t *value, uint32_t fallback)
{
   // Base 0 makes "0x10" 16, "010" 8 and "10" 10. A text without a leading number gives 0, not the
   // fallback.
   if (json_is_string(value))
      return static_cast<uint32_t>(strtoul(json_string_value(value), nullptr, 0));
   if (json_is_integer(value))
      return static_cast<uint32_t>(json_integer_value(value));
   if (json_is_true(value))
      return 1;
   return fallback;
}

uint32_t CreateTrapMappingFromJson(const json_t *json, uint32_t *id)
{
   json_t *code = json_object_get(json, "eventCode");
   // An absent or null code selects the unmatched trap event, while an explicit false means 0.
   // Whatever comes out must still have an event template.
   uint32_t eventCode = EventCodeFromJson(code, json_is_false(code) ? 0 : SNMP_UNMATCHED_TRAP);
   if (FindEventTemplateByCode(eventCode) == nullptr)
      return RCC_EVENT_CODE_NOT_FOUND;
   LockGuard lock(s_mappingsLock);
   uint32_t newId = CreateUniqueId(IDG_SNMP_TRAP);
   if (newId == 0)
      return RCC_DB_FAILURE;
   auto mapping = std::make_shared<SNMPTrapMapping>(json, uuid::generate(), newId, eventCode);
   if (mapping->hasEmptyOid())
      return RCC_INVALID_ARGUMENT;
   uint32_t rcc = mapping->saveToDatabase(true);
   if (rcc != RCC_SUCCESS)
      return rcc;
   PublishMapping(mapping, NOTIFY_TRAPCFG_CREATED);
   *id = newId;
   ovlog_debug_tag(DEBUG_TAG, 4, L"Created new trap mapping [%u]", newId);
   return RCC_SUCCESS;
}

// Applies a partial change: keys missing from the JSON keep their current values. Both outputs
// stay null unless the change succeeds; then the caller owns the two JSON values, taken before and
// after the change.
uint32_t ModifyTrapMappingFromJson(uint32_t id, const json_t *json, json_t **oldValue, json_t **newValue)
{
   *oldValue = nullptr;
   *newValue = nullptr;
   json_t *code = json_object_get(json, "eventCode");
   uint32_t eventCode = (code != nullptr) ? EventCodeFromJson(code, 0) : 0;
   if ((code != nullptr) && (FindEventTemplateByCode(eventCode) == nullptr))
      return RCC_EVENT_CODE_NOT_FOUND;
   LockGuard lock(s_mappingsLock);
   std::shared_ptr<SNMPTrapMapping> current = FindMappingLocked(id);
   if (current == nullptr)
      return RCC_NO_SUCH_TRAP_MAPPING;
   json_t *merged = current->toJson();
   // Keys are overwritten at the top level only, so a supplied array replaces the current one
   // entirely. The cast is needed for the library's signature; the update only reads its second
   // argument.
   json_object_update(merged, const_cast<json_t *>(json));
   // GUID, id and event code are passed beside the merged JSON, so the checked code is used when
   // one was given and the current one otherwise.
   auto changed = std::make_shared<SNMPTrapMapping>(merged, current->guid, id, (code != nullptr) ? eventCode : current->eventCode);
   json_decref(merged);
   if (changed->hasEmptyOid())
      return RCC_INVALID_ARGUMENT;
   uint32_t rcc = changed->saveToDatabase(false);
   if (rcc != RCC_SUCCESS)
      return rcc;
   *oldValue = current->toJson();
   *newValue = changed->toJson();
   PublishMapping(changed, NOTIFY_TRAPCFG_MODIFIED);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Trap mapping [%u] updated", id);
   return RCC_SUCCESS;
}

// Changes memory only: it writes no rows and notifies no client, so a caller that needs either
// must do it separately.
void AddOrReplaceTrapMapping(const std::shared_ptr<SNMPTrapMapping> &mapping)
{
   LockGuard lock(s_mappingsLock);
   AddOrReplaceLocked(mapping);
}

// Appends to the caller's array without clearing it, one reference for each mapping that raises
// the event.
void GetTrapMappingEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   LockGuard lock(s_mappingsLock);
   for (const std::shared_ptr<SNMPTrapMapping> &mapping : s_mappings)
   {
      if (mapping->eventCode == eventCode)
         references->add(new EventReference(EVENT_REFERENCE_SNMP_TRAP, mapping->id, mapping->guid, mapping->objectId.toString().cstr(),
                                            mapping->description.cstr(), 0, uuid::NULL_UUID, L""));
   }
}
