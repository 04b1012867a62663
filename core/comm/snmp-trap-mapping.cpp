// One trap mapping in its forms: table rows, client messages, JSON and the
// export record.
#include "ovcore-comm-trap-mappings.h"
#include "ovcore-events-codes.h"
#include "ovcore-events-templates.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-script-objects-vm.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovconfig.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>

#include <algorithm>
#include <cwchar>

#define DEBUG_TAG L"snmp.trap"
#define POSITION_PREFIX L"POS:"
#define POSITION_PREFIX_LENGTH 4


String SNMPTrapParameterMapping::selectorText() const
{
   if (byPosition)
      return String(POSITION_PREFIX) + String::toString(position);
   return objectId.toString();
}

void SNMPTrapParameterMapping::setSelectorText(const wchar_t *text)
{
   byPosition = wcsncmp(text, POSITION_PREFIX, POSITION_PREFIX_LENGTH) == 0;
   if (byPosition)
      position = static_cast<uint32_t>(wcstoul(text + POSITION_PREFIX_LENGTH, nullptr, 10));
   else
      objectId = SNMP_ObjectId::parse(text);
}

SNMPTrapMapping::SNMPTrapMapping(const uuid &guid, uint32_t id) : guid(guid), id(id), eventCode(SNMP_UNMATCHED_TRAP) {}

SNMPTrapMapping::SNMPTrapMapping(db_result_t *result, int row)
    : guid(DBGetFieldGUID(result, row, 5)), id(DBGetFieldUInt32(result, row, 0)), eventCode(DBGetFieldUInt32(result, row, 2)),
      eventTag(DBGetFieldAsString(result, row, 4)), description(DBGetFieldAsString(result, row, 3)),
      scriptSource(DBGetFieldAsString(result, row, 6))
{
   String oidText = DBGetFieldAsString(result, row, 1);
   objectId = SNMP_ObjectId::parse(oidText.cstr());
   if (!objectId.isValid())
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Invalid trap enterprise ID %ls in trap mapping table", oidText.cstr());
   compileScript();
}

static String JsonText(const json_t *json, const char *member)
{
   return json_text_or_empty(json_object_get(json, member));
}

static SNMPTrapParameterMapping ParameterFromJson(const json_t *json, uint32_t mappingId)
{
   SNMPTrapParameterMapping parameter;
   json_t *position = json_object_get(json, "position");
   if (json_is_integer(position) && (json_integer_value(position) > 0))
   {
      parameter.byPosition = true;
      parameter.position = static_cast<uint32_t>(json_integer_value(position));
   }
   else
   {
      parameter.objectId = SNMP_ObjectId::parse(JsonText(json, "oid").cstr());
      if (!parameter.objectId.isValid())
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Invalid trap parameter OID for trap %u in trap mapping table", mappingId);
   }
   parameter.description = JsonText(json, "description");
   parameter.flags = static_cast<uint32_t>(json_integer_or(json_object_get(json, "flags"), 0));
   return parameter;
}

SNMPTrapMapping::SNMPTrapMapping(const json_t *json, const uuid &guid, uint32_t id, uint32_t eventCode)
    : guid(guid), id(id), objectId(SNMP_ObjectId::parse(JsonText(json, "oid").cstr())), eventCode(eventCode),
      description(JsonText(json, "description")), scriptSource(JsonText(json, "transformationScript"))
{
   json_t *tag = json_object_get(json, "eventTag");
   if (json_is_string(tag))
      eventTag = json_text_or_empty(tag);
   json_t *list = json_object_get(json, "parameters");
   size_t index;
   json_t *element;
   json_array_foreach(list, index, element)
   {
      if (json_is_object(element))
         parameters.push_back(ParameterFromJson(element, id));
   }
   compileScript();
}

static String EntryText(const ConfigEntry &entry, const wchar_t *name)
{
   return String(entry.getSubEntryValue(name, 0, L""));
}

static String ScriptOfEntry(const ConfigEntry &entry, bool oldScriptSyntax)
{
   String source = EntryText(entry, L"transformationScript");
   if (!oldScriptSyntax || source.isEmpty())
      return source;
   char *converted = OVSLConvertToV5(source.cstr());
   String result(converted);
   MemFree(converted);
   return result;
}

static SNMPTrapParameterMapping ParameterFromEntry(const ConfigEntry &entry, uint32_t mappingId)
{
   SNMPTrapParameterMapping parameter;
   int32_t position = entry.getSubEntryValueAsInt(L"position", 0, -1);
   parameter.byPosition = position > 0;
   if (parameter.byPosition)
   {
      parameter.position = static_cast<uint32_t>(position);
   }
   else
   {
      String oid = EntryText(entry, L"oid");
      parameter.objectId = SNMP_ObjectId::parse(oid.cstr());
      if (!parameter.objectId.isValid())
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Invalid trap parameter OID %ls for trap %u in trap mapping table", oid.cstr(), mappingId);
   }
   parameter.description = EntryText(entry, L"description");
   parameter.flags = entry.getSubEntryValueAsUInt(L"flags", 0, 0);
   return parameter;
}

SNMPTrapMapping::SNMPTrapMapping(const ConfigEntry &entry, const uuid &guid, uint32_t id, uint32_t eventCode, bool oldScriptSyntax)
    : guid(guid), id(id), objectId(SNMP_ObjectId::parse(EntryText(entry, L"oid").cstr())), eventCode(eventCode),
      eventTag(entry.getSubEntryValue(L"eventTag", 0, entry.getSubEntryValue(L"userTag", 0, L""))),
      description(EntryText(entry, L"description")), scriptSource(ScriptOfEntry(entry, oldScriptSyntax))
{
   ConfigEntry *list = entry.findEntry(L"parameters");
   if (list != nullptr)
   {
      std::unique_ptr<ObjectArray<ConfigEntry>> elements = list->getOrderedSubEntries(L"parameter#*");
      for (int i = 0; i < elements->size(); i++)
         parameters.push_back(ParameterFromEntry(*elements->get(i), id));
   }
   compileScript();
}

// Longer arrays are refused before a mapping is built (SNMPTrapMapping::messageOidsFit).
static SNMP_ObjectId OidFromMessage(const OVCPMessage &msg, uint32_t valueField, uint32_t lengthField)
{
   uint32_t elements[SNMP_MAX_OID_LENGTH];
   size_t length = std::min(static_cast<size_t>(msg.getFieldAsUInt32(lengthField)), static_cast<size_t>(SNMP_MAX_OID_LENGTH));
   length = msg.getFieldAsInt32Array(valueField, length, elements);
   return SNMP_ObjectId(elements, length);
}

bool SNMPTrapMapping::messageOidsFit(const OVCPMessage &msg)
{
   if (msg.getFieldAsUInt32(VID_TRAP_MAPPING_OID_LENGTH) > SNMP_MAX_OID_LENGTH)
      return false;
   uint32_t count = ReadListCount(msg, VID_TRAP_PARAMETER_COUNT);
   for (uint32_t i = 0, base = VID_TRAP_PARAM_LIST_BASE; i < count; i++, base += 10)
   {
      if ((msg.getFieldAsUInt32(base + 2) != 1) && (msg.getFieldAsUInt32(base + 4) > SNMP_MAX_OID_LENGTH))
         return false;
   }
   return true;
}

static String TextFromMessage(const OVCPMessage &msg, uint32_t field)
{
   wchar_t *text = msg.getFieldAsString(field);
   String result(text);
   MemFree(text);
   return result;
}

SNMPTrapMapping::SNMPTrapMapping(const OVCPMessage &msg)
    : id(msg.getFieldAsUInt32(VID_TRAP_ID)), objectId(OidFromMessage(msg, VID_TRAP_MAPPING_OID, VID_TRAP_MAPPING_OID_LENGTH)),
      eventCode(msg.getFieldAsUInt32(VID_EVENT_CODE)), eventTag(TextFromMessage(msg, VID_USER_TAG)),
      description(TextFromMessage(msg, VID_DESCRIPTION)), scriptSource(TextFromMessage(msg, VID_TRANSFORMATION_SCRIPT))
{
   uint32_t count = ReadListCount(msg, VID_TRAP_PARAMETER_COUNT);
   for (uint32_t i = 0, base = VID_TRAP_PARAM_LIST_BASE; i < count; i++, base += 10)
   {
      SNMPTrapParameterMapping parameter;
      parameter.flags = msg.getFieldAsUInt32(base);
      parameter.description = TextFromMessage(msg, base + 1);
      parameter.byPosition = msg.getFieldAsUInt32(base + 2) == 1;
      if (parameter.byPosition)
         parameter.position = msg.getFieldAsUInt32(base + 3);
      else
         parameter.objectId = OidFromMessage(msg, base + 3, base + 4);
      parameters.push_back(std::move(parameter));
   }
   compileScript();
}

SNMPTrapMapping::~SNMPTrapMapping() = default;

bool SNMPTrapMapping::loadParameters(db_handle_t *hdb)
{
   wchar_t query[256];
   swprintf(query, 256, L"SELECT snmp_oid,description,flags FROM snmp_trap_pmap WHERE trap_id=%u ORDER BY parameter", id);
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      SNMPTrapParameterMapping parameter;
      String selector = DBGetFieldAsString(result, row, 0);
      parameter.setSelectorText(selector.cstr());
      if (!parameter.byPosition && !parameter.objectId.isValid())
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Invalid trap parameter OID %ls for trap mapping %u in trap mapping table", selector.cstr(),
                         id);
      parameter.description = DBGetFieldAsString(result, row, 1);
      parameter.flags = DBGetFieldUInt32(result, row, 2);
      parameters.push_back(std::move(parameter));
   }
   DBFreeResult(result);
   return true;
}

void SNMPTrapMapping::compileScript()
{
   m_script.reset();
   if (scriptSource.isEmpty())
      return;
   m_script.reset(CompileServerScript(scriptSource.cstr(), L"SNMP Trap", nullptr, 0, L"SNMPTrap::%u", id));
   if (m_script == nullptr)
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Failed to compile SNMP trap transformation script for trap mapping [%u]", id);
}

bool SNMPTrapMapping::hasEmptyOid() const
{
   if (!objectId.isValid())
      return true;
   for (const SNMPTrapParameterMapping &parameter : parameters)
   {
      if (!parameter.byPosition && !parameter.objectId.isValid())
         return true;
   }
   return false;
}

void SNMPTrapMapping::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_TRAP_ID, id);
   msg->setField(VID_TRAP_MAPPING_OID_LENGTH, static_cast<uint32_t>(objectId.length()));
   msg->setFieldFromInt32Array(VID_TRAP_MAPPING_OID, objectId.length(), objectId.value());
   msg->setField(VID_EVENT_CODE, eventCode);
   msg->setField(VID_DESCRIPTION, description.cstr());
   msg->setField(VID_USER_TAG, eventTag.cstr());
   msg->setField(VID_TRANSFORMATION_SCRIPT, scriptSource.cstr());
   msg->setField(VID_TRAP_PARAMETER_COUNT, static_cast<uint32_t>(parameters.size()));
   uint32_t base = VID_TRAP_PARAM_LIST_BASE;
   for (const SNMPTrapParameterMapping &parameter : parameters)
   {
      msg->setField(base, static_cast<int16_t>(parameter.byPosition ? 1 : 0));
      if (parameter.byPosition)
         msg->setField(base + 1, parameter.position);
      else
         msg->setFieldFromInt32Array(base + 1, parameter.objectId.length(), parameter.objectId.value());
      msg->setField(base + 2, parameter.description.cstr());
      msg->setField(base + 3, parameter.flags);
      base += 10;
   }
}

static json_t *TextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}

static json_t *ParameterJson(const SNMPTrapParameterMapping &parameter)
{
   json_t *json = json_object();
   json_object_set_new(json, "flags", json_integer(parameter.flags));
   json_object_set_new(json, "description", TextOrNull(parameter.description));
   if (parameter.byPosition)
      json_object_set_new(json, "position", json_integer(parameter.position));
   else
      json_object_set_new(json, "oid", parameter.objectId.isValid() ? json_string_w(parameter.objectId.toString().cstr()) : json_null());
   return json;
}

// The members both JSON forms share; the parameters are numbered only in the live form.
static json_t *MappingJson(const SNMPTrapMapping &mapping, bool numberParameters)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(mapping.id));
   json_object_set_new(json, "guid", json_string_w(mapping.guid.toString().cstr()));
   json_object_set_new(json, "oid", json_string_w(mapping.objectId.toString().cstr()));
   json_object_set_new(json, "description", TextOrNull(mapping.description));
   json_object_set_new(json, "eventTag", TextOrNull(mapping.eventTag));
   json_object_set_new(json, "transformationScript", TextOrNull(mapping.scriptSource));
   if (mapping.parameters.empty())
      return json;
   json_t *list = json_array();
   int index = 1;
   for (const SNMPTrapParameterMapping &parameter : mapping.parameters)
   {
      json_t *element = ParameterJson(parameter);
      if (numberParameters)
         json_object_set_new(element, "id", json_integer(index++));
      json_array_append_new(list, element);
   }
   json_object_set_new(json, "parameters", list);
   return json;
}

json_t *SNMPTrapMapping::toJson() const
{
   json_t *json = MappingJson(*this, true);
   json_object_set_new(json, "eventCode", json_integer(eventCode));
   return json;
}

json_t *SNMPTrapMapping::createExportRecord() const
{
   json_t *json = MappingJson(*this, false);
   std::shared_ptr<EventTemplate> event = FindEventTemplateByCode(eventCode);
   json_object_set_new(json, "event", json_string_w((event != nullptr) ? event->getName() : L"UNKNOWN_EVENT"));
   return json;
}

static bool ExecuteMappingRow(db_handle_t *hdb, const SNMPTrapMapping &mapping, bool newMapping)
{
   db_statement_t *stmt = DBPrepare(
       hdb, newMapping ? L"INSERT INTO snmp_trap_cfg (snmp_oid,event_code,description,user_tag,transformation_script,trap_id,guid) "
                         L"VALUES (?,?,?,?,?,?,?)"
                       : L"UPDATE snmp_trap_cfg SET snmp_oid=?,event_code=?,description=?,user_tag=?,transformation_script=? WHERE trap_id=?");
   if (stmt == nullptr)
      return false;
   String oid = mapping.objectId.toString();
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, oid.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, mapping.eventCode);
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, mapping.description.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, mapping.eventTag.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 5, DB_SQLTYPE_TEXT, mapping.scriptSource.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 6, DB_SQLTYPE_INTEGER, mapping.id);
   if (newMapping)
      DBBind(stmt, 7, DB_SQLTYPE_VARCHAR, mapping.guid);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

uint32_t SNMPTrapMapping::saveToDatabase(bool newMapping) const
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = DBBegin(hdb);
   if (success)
   {
      success = ExecuteMappingRow(hdb, *this, newMapping) && saveParameterMapping(hdb);
      success = success ? DBCommit(hdb) : (DBRollback(hdb), false);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success ? RCC_SUCCESS : RCC_DB_FAILURE;
}

static bool InsertParameterRow(db_statement_t *stmt, uint32_t mappingId, uint32_t index, const SNMPTrapParameterMapping &parameter)
{
   String selector = parameter.selectorText();
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, mappingId);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, index);
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, selector.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, parameter.description.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, parameter.flags);
   return DBExecute(stmt);
}

bool SNMPTrapMapping::saveParameterMapping(db_handle_t *hdb) const
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM snmp_trap_pmap WHERE trap_id=?"))
      return false;
   if (parameters.empty())
      return true;
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO snmp_trap_pmap (trap_id,parameter,snmp_oid,description,flags) VALUES (?,?,?,?,?)",
                                    parameters.size() > 1);
   if (stmt == nullptr)
      return false;
   bool success = true;
   for (uint32_t i = 0; success && (i < parameters.size()); i++)
      success = InsertParameterRow(stmt, id, i + 1, parameters[i]);
   DBFreeStatement(stmt);
   return success;
}

void SNMPTrapMapping::notifyClients(uint32_t code) const
{
   OVCPMessage msg(CMD_TRAP_CFG_UPDATE, 0);
   msg.setField(VID_NOTIFICATION_CODE, code);
   fillMessage(&msg);
   NotifyClientSessions(msg, nullptr);
}
