// SNMP trap mappings: which event a trap of a given OID raises, which of its
// variables become event parameters and which script may rewrite the event.
// One list in memory, loaded from snmp_trap_cfg and snmp_trap_pmap at start,
// changed from client messages and JSON, each change told to the clients.
//
// Thread-safety: any thread. One mutex guards the list; every change holds
// it for its whole run, database work included, so changes are serialised.
// A listed mapping is never changed: a change builds a new mapping, commits
// its rows and only then replaces the entry, so a reader's shared reference
// stays consistent and a refused write leaves memory and clients as they
// were. Lock order: the mapping list, then the client session registry.
#pragma once

#include "ovcore-events-client-reply.h"

#include <ovsnmp-oid.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <vector>

class ConfigEntry;
class EventReference;
class OVCPMessage;
class OVSL_Program;
struct db_handle_t;
struct db_result_t;

template <typename T> class ObjectArray;

// Bit of SNMPTrapParameterMapping::flags: the value as the library's plain text.
#define TRAP_VARBIND_FORCE_TEXT 0x0001

// A trap variable that becomes an event parameter: the first variable whose
// name equals or lies under objectId, or the one at a 1-based position among
// the trap's own variables.
struct SNMPTrapParameterMapping
{
   bool byPosition = false;
   SNMP_ObjectId objectId;
   uint32_t position = 0;
   uint32_t flags = 0;
   String description;

   // The stored form of the selector: the dotted OID or "POS:n".
   String selectorText() const;
   void setSelectorText(const wchar_t *text);
};

class SNMPTrapMapping
{
 public:
   // A new, empty mapping for the unmatched trap event.
   SNMPTrapMapping(const uuid &guid, uint32_t id);
   // A row of "SELECT trap_id,snmp_oid,event_code,description,user_tag,guid,
   // transformation_script"; the parameters are loaded separately.
   SNMPTrapMapping(db_result_t *result, int row);
   // The JSON record of the web API and the configuration import.
   SNMPTrapMapping(const json_t *json, const uuid &guid, uint32_t id, uint32_t eventCode);
   // An entry "trap#*" of an older import file; a script of the older
   // syntax is converted to the current one.
   SNMPTrapMapping(const ConfigEntry &entry, const uuid &guid, uint32_t id, uint32_t eventCode, bool oldScriptSyntax);
   // The client's full record; the GUID stays empty for the caller to set.
   explicit SNMPTrapMapping(const OVCPMessage &msg);
   // Whether every OID of the client's record fits an OID (SNMP_MAX_OID_LENGTH).
   static bool messageOidsFit(const OVCPMessage &msg);
   ~SNMPTrapMapping();

   SNMPTrapMapping(const SNMPTrapMapping &) = delete;
   SNMPTrapMapping &operator=(const SNMPTrapMapping &) = delete;

   uuid guid;
   uint32_t id;
   SNMP_ObjectId objectId;
   uint32_t eventCode;
   String eventTag;
   String description;
   String scriptSource;
   std::vector<SNMPTrapParameterMapping> parameters;

   // Null when there is no source or it did not compile.
   const OVSL_Program *script() const { return m_script.get(); }
   // Loads the rows of snmp_trap_pmap in order of parameter.
   bool loadParameters(db_handle_t *hdb);
   // The script compiled from scriptSource; called once the mapping is built.
   void compileScript();

   void fillMessage(OVCPMessage *msg) const;
   json_t *toJson() const;
   json_t *createExportRecord() const;
   // Inserts or updates the rows in one transaction; RCC_SUCCESS or RCC_DB_FAILURE.
   uint32_t saveToDatabase(bool newMapping) const;
   bool saveParameterMapping(db_handle_t *hdb) const;
   void notifyClients(uint32_t code) const;
   // An OID that cannot match, or a parameter selected by such an OID.
   bool hasEmptyOid() const;

 private:
   std::unique_ptr<OVSL_Program> m_script;
};

// Replaces the list with the table's rows.
bool LoadTrapMappings();
// The first mapping whose OID equals the trap's, else the one with the
// longest OID the trap's extends; mappings with an empty OID never match.
std::shared_ptr<SNMPTrapMapping> FindTrapMappingByOid(const SNMP_ObjectId &oid);
// One CMD_TRAP_CFG_RECORD per mapping, then one holding only trap id 0,
// each through send while the list is locked.
void SendTrapMappingsToClient(const ClientReply &send, uint32_t requestId);
void CreateTrapMappingMessage(OVCPMessage *msg);
uint32_t CreateNewTrapMapping(uint32_t *id);
uint32_t UpdateTrapMappingFromMsg(const OVCPMessage &msg);
uint32_t DeleteTrapMapping(uint32_t id);
// 0 when no row has the GUID.
uint32_t ResolveTrapMappingGuid(const uuid &guid);
// Null when no mapping has the id.
json_t *CreateTrapMappingExportRecord(uint32_t id);
json_t *GetTrapMappingsAsJson();
json_t *GetTrapMappingAsJson(uint32_t id);
uint32_t CreateTrapMappingFromJson(const json_t *json, uint32_t *id);
// On success the mapping's JSON form before and after the change, the caller's.
uint32_t ModifyTrapMappingFromJson(uint32_t id, const json_t *json, json_t **oldValue, json_t **newValue);
void AddOrReplaceTrapMapping(const std::shared_ptr<SNMPTrapMapping> &mapping);
void GetTrapMappingEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references);
