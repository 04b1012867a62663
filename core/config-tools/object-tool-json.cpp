// Object tools in JSON for the web API: the tools a user may use (those an
// object offers, when one is named), one tool's whole form, and tools
// created and replaced from JSON documents.
#include "object-tool-store.h"
#include "ovcore-config-tools-localized-strings.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-input-fields.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-notify-codes.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovuuid.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace
{
// A type's code is its index here plus one, so "action" is 1 and "ssh-command" is 10. The codes
// are what tool_type holds in the database, so a new name goes at the end; reordering would turn
// stored tools into tools of another type.
const char *const TYPE_NAMES[] = {"action",          "snmp-table", "agent-list",    "url",         "command",
                                  "server-command", "file-download", "server-script", "agent-table", "ssh-command"};
// Bound of the lookups in both directions, to be kept equal to the length of TYPE_NAMES.
const int TYPE_COUNT = 10;
// A name's index is its bit number in the flags column: "askConfirmation" is bit 0 (value 1),
// "disabled" bit 2 (value 4), "tcpTunnelToRemoteHost" bit 8 (value 256). Reading and writing share
// the array, so the two directions agree.
const char *const FLAG_NAMES[] = {"askConfirmation",       "generatesOutput", "disabled",       "showInCommands",       "snmpIndexedByValue",
                                  "runInContainerContext", "suppressSuccessMessage", "setupTcpTunnel", "tcpTunnelToRemoteHost"};
const int FLAG_COUNT = 9;
// Counted in characters, not bytes. It cuts the short texts on output, and the tool name and
// column names when they are stored.
const size_t MAX_TEXT = 255;

// The rows are read by position, so this order and the enum below must change together. Both the
// list and the single form select these columns.
const wchar_t *const LIST_COLUMNS = L"tool_id,tool_name,tool_type,tool_data,flags,description,tool_filter,confirmation_text,command_name,"
                                    L"command_short_name,icon,remote_port,remote_host,applicable_classes";

// Columns of LIST_COLUMNS after tool_id.
enum Column
{
   // Starts at 1 because position 0 is tool_id, which the readers fetch with a literal 0.
   NAME = 1,
   TYPE,
   DATA,
   FLAGS,
   DESCRIPTION,
   FILTER,
   CONFIRMATION,
   COMMAND_NAME,
   COMMAND_SHORT_NAME,
   ICON,
   REMOTE_PORT,
   REMOTE_HOST,
   APPLICABLE_CLASSES
};

// For the short texts: a value over MAX_TEXT characters is cut. Tool data and filter bypass this
// function, since a shortened script or filter document would no longer mean the same.
json_t *Text(db_result_t *result, int row, int column)
{
   return json_string_w(DBGetFieldAsString(result, row, column).substring(0, MAX_TEXT));
}

// Gives each known flag as true or false, so a cleared flag is present too. Flags 5 (binary 101)
// give askConfirmation and disabled as true and the other names as false. Bits above the named
// ones do not appear.
json_t *FlagsToJson(uint32_t flags)
{
   json_t *object = json_object();
   for (int i = 0; i < FLAG_COUNT; i++)
      json_object_set_new(object, FLAG_NAMES[i], json_boolean(flags & (1u << i)));
   return object;
}

// A new array the caller owns, in the name order of LoadToolInputFields. A tool without fields
// gives an empty array; null is kept for a failed read, so callers must not treat the two alike.
json_t *InputFieldsToJson(db_handle_t *hdb, uint32_t toolId)
{
   std::vector<InputField> fields;
   if (!LoadToolInputFields(hdb, toolId, &fields))
      return nullptr;
   json_t *array = json_array();
   for (const InputField &field : fields)
   {
      json_t *element = json_object();
      json_object_set_new(element, "name", json_string_w(field.name));
      json_object_set_new(element, "type", json_integer(field.type));
      json_object_set_new(element, "displayName", json_string_w(field.displayName));
      json_object_set_new(element, "flags", json_integer(field.flags));
      json_object_set_new(element, "sequence", json_integer(field.sequence));
      json_object_set_new(element, "defaultValue", json_string_w(field.defaultValue));
      json_array_append_new(array, element);
   }
   return array;
}

// A tool without an icon gets JSON null rather than the text of a null id.
json_t *IconToJson(const uuid &icon)
{
   return icon.isNull() ? json_null() : json_string_w(icon.toString());
}

// The members the list and the single form share, for the row's tool;
// full adds the data, description and filter. Null when the input fields
// cannot be read.
json_t *ToolToJson(db_handle_t *hdb, db_result_t *result, int row, bool full)
{
   uint32_t toolId = DBGetFieldUInt32(result, row, 0);
   // Read before the tool object is created, so that a failure can return with nothing to release.
   json_t *inputFields = InputFieldsToJson(hdb, toolId);
   if (inputFields == nullptr)
      return nullptr;
   json_t *tool = json_object();
   json_object_set_new(tool, "id", json_integer(toolId));
   json_object_set_new(tool, "name", Text(result, row, NAME));
   json_object_set_new(tool, "type", json_string(ObjectToolTypeName(DBGetFieldInt32(result, row, TYPE))));
   // Null data stays distinct from empty data in the document, and the text is given whole.
   if (full)
      json_object_set_new(tool, "data", DBIsNull(result, row, DATA) ? json_null() : json_string_w(DBGetFieldAsString(result, row, DATA)));
   json_object_set_new(tool, "flags", FlagsToJson(DBGetFieldUInt32(result, row, FLAGS)));
   if (full)
   {
      json_object_set_new(tool, "description", Text(result, row, DESCRIPTION));
      json_object_set_new(tool, "filter", json_string_w(DBGetFieldAsString(result, row, FILTER)));
   }
   json_object_set_new(tool, "confirmationMessage", Text(result, row, CONFIRMATION));
   json_object_set_new(tool, "commandName", Text(result, row, COMMAND_NAME));
   json_object_set_new(tool, "commandShortName", Text(result, row, COMMAND_SHORT_NAME));
   json_object_set_new(tool, "icon", IconToJson(DBGetFieldGUID(result, row, ICON)));
   json_object_set_new(tool, "remotePort", json_integer(DBGetFieldUInt32(result, row, REMOTE_PORT)));
   json_object_set_new(tool, "remoteHost", Text(result, row, REMOTE_HOST));
   json_object_set_new(tool, "applicableClasses", json_integer(DBGetFieldUInt32(result, row, APPLICABLE_CLASSES)));
   // The object takes over the array's reference here, so releasing the tool later releases its
   // input fields as well.
   json_object_set_new(tool, "inputFields", inputFields);
   return tool;
}

// Turns a comma-separated list of type names into codes. "url, command" gives {4, 5}: the blank
// before "command" is trimmed before the lookup. An empty set means no filter to the caller, which
// is also the result for a null list.
std::set<int32_t> TypeFilter(const char *types)
{
   std::set<int32_t> codes;
   if (types == nullptr)
      return codes;
   // strtok_r writes into the text it splits, so it works on a copy. Input past 255 bytes is
   // dropped, and the last byte is set by hand because strncpy does not terminate a text that
   // fills the buffer.
   char copy[256];
   strncpy(copy, types, sizeof(copy) - 1);
   copy[sizeof(copy) - 1] = 0;
   char *context = nullptr;
   for (char *item = strtok_r(copy, ",", &context); item != nullptr; item = strtok_r(nullptr, ",", &context))
   {
      while (*item == ' ')
         item++;
      size_t length = strlen(item);
      while ((length > 0) && (item[length - 1] == ' '))
         item[--length] = 0;
      // An unknown name gives -1 and is left out below.
      int32_t code = ObjectToolTypeFromName(item);
      if (code > 0)
         codes.insert(code);
   }
   return codes;
}

// Tests the bit of the object's class: 1 node, 2 interface, 4 sensor, 8 access point. With a mask
// of 5, nodes and sensors fit while interfaces and access points do not. Objects of other classes
// have no bit and pass whatever the mask.
bool FitsClass(const NetObj &object, uint32_t applicableClasses)
{
   switch (object.getObjectClass())
   {
      case OBJECT_NODE:
         return applicableClasses & 0x1;
      case OBJECT_INTERFACE:
         return applicableClasses & 0x2;
      case OBJECT_SENSOR:
         return applicableClasses & 0x4;
      case OBJECT_ACCESSPOINT:
         return applicableClasses & 0x8;
      default:
         return true;
   }
}

// Whether the object offers the row's tool, by the cheap tests first and
// the filter document last.
bool OfferedOn(const std::shared_ptr<NetObj> &object, db_result_t *result, int row, bool usable)
{
   uint32_t flags = DBGetFieldUInt32(result, row, FLAGS);
   if (flags & OBJECT_TOOL_DISABLED)
      return false;
   // The flag and the kind of object must agree in both directions: a tool for the container
   // context is not offered on other objects, and a tool without the flag is not offered on
   // containers.
   if (((flags & OBJECT_TOOL_RUN_IN_CONTAINER_CONTEXT) != 0) != object->isContainerObject())
      return false;
   // The caller has already worked out usable from the access list, because that check may not run
   // while a pooled connection is held. Testing it here spares the filter evaluation for tools the
   // user cannot run.
   if (!FitsClass(*object, DBGetFieldUInt32(result, row, APPLICABLE_CLASSES)) || !usable)
      return false;
   // A null filter and an empty one both mean that the tool is not restricted further.
   if (DBIsNull(result, row, FILTER))
      return true;
   String filter = DBGetFieldAsString(result, row, FILTER);
   if (filter.isEmpty())
      return true;
   // The filter check takes UTF-8, so the wide text is converted into a buffer owned here and
   // freed once the answer is known.
   char *document = UTF8StringFromWideString(filter);
   bool applicable = IsToolFilterApplicable(document, object);
   MemFree(document);
   return applicable;
}

// Adds translations, access list and table columns to a tool that ToolToJson has built. On false
// the tool may already hold some of these members, so the caller must drop it instead of returning
// it.
bool AddFullAccessMembers(db_handle_t *hdb, uint32_t toolId, int32_t type, json_t *tool)
{
   LocalizedStringSet translations;
   if (!LoadLocalizedStrings(hdb, OBJECT_TOOL_ENTITY_CLASS, toolId, &translations))
      return false;
   // The member is left out when there are no translations, whereas "acl" below is present even
   // when empty.
   if (!translations.isEmpty())
      json_object_set_new(tool, "translations", TranslationsToJson(translations));

   std::vector<uint32_t> acl;
   if (!LoadAccessList(hdb, toolId, &acl))
      return false;
   json_t *entries = json_array();
   for (uint32_t entry : acl)
      json_array_append_new(entries, json_integer(entry));
   json_object_set_new(tool, "acl", entries);

   // Only these two types have stored columns, so other tools get no "columns" member at all.
   // StoreJsonColumns applies the same test when writing.
   if ((type != OBJECT_TOOL_SNMP_TABLE) && (type != OBJECT_TOOL_AGENT_LIST))
      return true;
   // The column number is used for sorting but not returned: the position in the array carries it,
   // and StoreJsonColumns numbers the columns from that position again.
   db_result_t *columns =
       SelectForTool(hdb, L"SELECT col_name,col_oid,col_format,col_substr FROM object_tools_table_columns WHERE tool_id=? ORDER BY col_number", toolId);
   if (columns == nullptr)
      return false;
   json_t *array = json_array();
   for (int row = 0; row < DBGetNumRows(columns); row++)
   {
      json_t *column = json_object();
      json_object_set_new(column, "name", json_string_w(DBGetFieldAsString(columns, row, 0)));
      json_object_set_new(column, "oid", json_string_w(DBGetFieldAsString(columns, row, 1)));
      json_object_set_new(column, "format", json_integer(DBGetFieldInt32(columns, row, 2)));
      json_object_set_new(column, "captureGroup", json_integer(DBGetFieldInt32(columns, row, 3)));
      json_array_append_new(array, column);
   }
   DBFreeResult(columns);
   json_object_set_new(tool, "columns", array);
   return true;
}

// A member of the document as a wide text: empty unless it is a string.
String MemberText(const json_t *document, const char *member, size_t limit = 0)
{
   // The const_cast is there because the JSON getter takes a non-const pointer. A limit of 0 means
   // the whole text.
   String text = json_object_get_text(const_cast<json_t *>(document), member);
   return (limit > 0) ? text.substring(0, limit) : text;
}

int64_t MemberNumber(const json_t *document, const char *member, int64_t defaultValue)
{
   return json_object_get_integer_or(const_cast<json_t *>(document), member, defaultValue);
}

// The reverse of FlagsToJson. The result starts from zero, so a flag the document leaves out is
// cleared on an update rather than kept. {"askConfirmation": true, "disabled": true} gives 1 | 4 =
// 5.
uint32_t FlagsFromJson(const json_t *flags)
{
   uint32_t bits = 0;
   for (int i = 0; i < FLAG_COUNT; i++)
   {
      // Only the JSON value true sets the bit; a number 1 or the text "true" does not. A missing
      // flags object yields no members and therefore 0.
      if (json_is_true(json_object_get(flags, FLAG_NAMES[i])))
         bits |= 1u << i;
   }
   return bits;
}

// The definition as read from a document, checked before anything is written.
struct JsonDefinition
{
   // StoreJsonDefinition binds these texts without copying them, so the structure must outlive the
   // execution of its statement.
   String name;
   int32_t type;
   uint32_t flags;
   // Already normalized by ReadDefinition, so it is never 0 and can be stored as it is.
   uint32_t applicableClasses;
   String data, description, filter, confirmation, commandName, commandShortName, remoteHost;
   uuid icon;
   int32_t remotePort;
};

// Touches no database, so a bad document is refused before an id is drawn or a transaction begun.
// Name and type are mandatory; other members fall back to an empty text, 0 or no flags. After an
// error the definition is only partly filled and must not be used.
uint32_t ReadDefinition(const json_t *document, JsonDefinition *definition)
{
   json_t *name = json_object_get(document, "name");
   if (!json_is_string(name) || (*json_string_value(name) == 0))
      return RCC_INVALID_OBJECT_NAME;
   json_t *type = json_object_get(document, "type");
   // A type that is missing, not a string or not among the names becomes -1 and is refused below.
   // Numeric type codes are not accepted, and neither is the "unknown" that ObjectToolTypeName
   // gives for codes outside its range.
   definition->type = json_is_string(type) ? ObjectToolTypeFromName(json_string_value(type)) : -1;
   if (definition->type < 0)
      return RCC_INVALID_REQUEST;
   definition->name = MemberText(document, "name", MAX_TEXT);
   // Depends on the type, which therefore has to be settled first.
   definition->applicableClasses = NormalizeApplicableClasses(definition->type, static_cast<uint32_t>(MemberNumber(document, "applicableClasses", 0)));
   definition->flags = FlagsFromJson(json_object_get(document, "flags"));
   definition->data = MemberText(document, "data");
   definition->description = MemberText(document, "description");
   definition->filter = MemberText(document, "filter");
   definition->confirmation = MemberText(document, "confirmationMessage");
   definition->commandName = MemberText(document, "commandName");
   definition->commandShortName = MemberText(document, "commandShortName");
   definition->remoteHost = MemberText(document, "remoteHost");
   definition->icon = uuid::parse(MemberText(document, "icon"));
   definition->remotePort = static_cast<int32_t>(MemberNumber(document, "remotePort", 0));
   return RCC_SUCCESS;
}

// Writes the row in object_tools, as an insert or an update according to create. Runs inside the
// caller's transaction and does not end it.
bool StoreJsonDefinition(db_handle_t *hdb, const JsonDefinition &definition, uint32_t toolId, bool create)
{
   db_statement_t *stmt = PrepareDefinitionWrite(hdb, create);
   if (stmt == nullptr)
      return false;
   // Positions 1 to 13 follow the column order of PrepareDefinitionWrite, which is the same for
   // insert and update. This is not the order of LIST_COLUMNS: flags come fifth here, after the
   // description. The texts are bound static because the definition lives in the caller until the
   // statement has run.
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, definition.name, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, definition.type);
   DBBind(stmt, 3, DB_SQLTYPE_TEXT, definition.data, DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, definition.description, DB_BIND_STATIC);
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, definition.flags);
   DBBind(stmt, 6, DB_SQLTYPE_TEXT, definition.filter, DB_BIND_STATIC);
   DBBind(stmt, 7, DB_SQLTYPE_VARCHAR, definition.confirmation, DB_BIND_STATIC);
   DBBind(stmt, 8, DB_SQLTYPE_VARCHAR, definition.commandName, DB_BIND_STATIC);
   DBBind(stmt, 9, DB_SQLTYPE_VARCHAR, definition.commandShortName, DB_BIND_STATIC);
   DBBind(stmt, 10, DB_SQLTYPE_VARCHAR, definition.icon);
   DBBind(stmt, 11, DB_SQLTYPE_INTEGER, definition.remotePort);
   DBBind(stmt, 12, DB_SQLTYPE_VARCHAR, definition.remoteHost, DB_BIND_STATIC);
   DBBind(stmt, 13, DB_SQLTYPE_INTEGER, definition.applicableClasses);
   // Position 14 is the tool id in both statements; an insert takes a further value at 15.
   BindDefinitionKey(stmt, toolId, create);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// Runs the insert once per element that bind accepts (false: skipped).
bool InsertPerElement(db_handle_t *hdb, const wchar_t *query, const json_t *array, const std::function<bool(db_statement_t *, json_t *, size_t)> &bind)
{
   // A missing member or one that is not an array counts as nothing to insert, which is a success.
   if (!json_is_array(array) || (json_array_size(array) == 0))
      return true;
   // The last argument tells the driver whether the statement will run more than once.
   db_statement_t *stmt = DBPrepare(hdb, query, json_array_size(array) > 1);
   if (stmt == nullptr)
      return false;
   bool success = true;
   // Stops at the first failed insert; the rows already written are left for the caller's
   // rollback.
   for (size_t i = 0; (i < json_array_size(array)) && success; i++)
   {
      // The index passed on is the position in the array, skipped elements included.
      if (bind(stmt, json_array_get(array, i), i))
         success = DBExecute(stmt);
   }
   DBFreeStatement(stmt);
   return success;
}

// Replaces the whole list: the old rows go first, then the document's entries are inserted. The
// order matters, as deleting afterwards would remove the new rows too. A document without "acl"
// leaves the tool with no entries.
bool StoreJsonAccessList(db_handle_t *hdb, const json_t *document, uint32_t toolId)
{
   return ExecuteForTool(hdb, L"DELETE FROM object_tools_acl WHERE tool_id=?", toolId) &&
          InsertPerElement(hdb, L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (?,?)", json_object_get(document, "acl"),
                           [toolId](db_statement_t *stmt, json_t *element, size_t)
                           {
                              // Elements that are not integers are skipped without failing the
                              // request.
                              if (!json_is_integer(element))
                                 return false;
                              DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
                              DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(json_integer_value(element)));
                              return true;
                           });
}

// Replaces the table columns, numbering them by their position in the document.
bool StoreJsonColumns(db_handle_t *hdb, const json_t *document, uint32_t toolId, int32_t type)
{
   if (!ExecuteForTool(hdb, L"DELETE FROM object_tools_table_columns WHERE tool_id=?", toolId))
      return false;
   // Tested after the delete, so that a tool changed from a table type to another one does not
   // keep its old columns.
   if ((type != OBJECT_TOOL_SNMP_TABLE) && (type != OBJECT_TOOL_AGENT_LIST))
      return true;
   return InsertPerElement(
       hdb, L"INSERT INTO object_tools_table_columns (tool_id,col_number,col_name,col_oid,col_format,col_substr) VALUES (?,?,?,?,?,?)",
       json_object_get(document, "columns"),
       [toolId](db_statement_t *stmt, json_t *element, size_t index)
       {
          if (!json_is_object(element))
             return false;
          DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
          // Counts from 0 and includes skipped elements: if element 1 of three is not an object,
          // the stored numbers are 0 and 2. The reader only sorts by them, so a gap does no harm.
          DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(index));
          // MemberText returns a temporary that is gone before the statement runs, hence a
          // transient binding, in contrast to the static ones of StoreJsonDefinition.
          DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, MemberText(element, "name", MAX_TEXT), DB_BIND_TRANSIENT);
          DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, MemberText(element, "oid"), DB_BIND_TRANSIENT);
          DBBind(stmt, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(MemberNumber(element, "format", 0)));
          DBBind(stmt, 6, DB_SQLTYPE_INTEGER, static_cast<int32_t>(MemberNumber(element, "captureGroup", 0)));
          return true;
       });
}

// Collects the translations into a set and saves that set even when it is empty. Elements that are
// not objects are passed over; tag and language are cut to their limits, the text is not.
bool StoreJsonTranslations(db_handle_t *hdb, const json_t *document, uint32_t toolId)
{
   LocalizedStringSet translations;
   json_t *array = json_object_get(document, "translations");
   for (size_t i = 0; json_is_array(array) && (i < json_array_size(array)); i++)
   {
      json_t *element = json_array_get(array, i);
      if (!json_is_object(element))
         continue;
      String field = MemberText(element, "field", MAX_LOCALIZED_FIELD_TAG);
      String language = MemberText(element, "language", MAX_LOCALIZED_LANGUAGE);
      translations.set(field, language, MemberText(element, "value"));
   }
   return SaveLocalizedStrings(hdb, OBJECT_TOOL_ENTITY_CLASS, toolId, translations);
}

// Replaces the tool's input fields with those of the document; without any, the delete alone is
// the result.
bool StoreJsonInputFields(db_handle_t *hdb, const json_t *document, uint32_t toolId)
{
   // The input_fields table is keyed by category and owner, so 'T' keeps the delete to tools. It
   // must match the category given to InsertInputFields below.
   if (!ExecuteForTool(hdb, L"DELETE FROM input_fields WHERE category='T' AND owner_id=?", toolId))
      return false;
   std::vector<InputField> fields;
   json_t *array = json_object_get(document, "inputFields");
   for (size_t i = 0; json_is_array(array) && (i < json_array_size(array)); i++)
   {
      json_t *element = json_array_get(array, i);
      if (!json_is_object(element))
         continue;
      InputField field = {};
      // The members are fixed-size buffers, so longer texts are cut to fit and stay terminated.
      wcslcpy(field.name, MemberText(element, "name"), MAX_INPUT_FIELD_NAME);
      wcslcpy(field.displayName, MemberText(element, "displayName"), MAX_INPUT_FIELD_DISPLAY_NAME);
      wcslcpy(field.defaultValue, MemberText(element, "defaultValue"), MAX_INPUT_FIELD_DEFAULT_VALUE);
      field.type = static_cast<int16_t>(MemberNumber(element, "type", 0));
      field.flags = static_cast<uint32_t>(MemberNumber(element, "flags", 0));
      // A field without a sequence number takes its position counted from 1, so the third element
      // gets 3.
      field.sequence = static_cast<int16_t>(MemberNumber(element, "sequence", static_cast<int64_t>(i) + 1));
      fields.push_back(field);
   }
   return fields.empty() || InsertInputFields(hdb, L'T', toolId, fields);
}

// The common path of create and update: *toolId is 0 for a new tool, else the tool to replace. The
// document is checked, an id fixed, and all parts written in one transaction. *toolId is set only
// after the commit, so a failure leaves it as it was.
uint32_t ModifyObjectToolFromJson(const json_t *document, uint32_t *toolId)
{
   JsonDefinition definition;
   uint32_t rcc = ReadDefinition(document, &definition);
   if (rcc != RCC_SUCCESS)
      return rcc;

   bool create = (*toolId == 0);
   // Taken before the transaction: a new block of ids stores its mark on a
   // connection of its own, which on SQLite waits for this transaction.
   uint32_t id = create ? CreateUniqueId(IDG_OBJECT_TOOL) : *toolId;
   if (id == 0)
      return RCC_DB_FAILURE;
   PooledConnection hdb;
   if (!DBBegin(hdb))
      return RCC_DB_FAILURE;
   if (!create)
   {
      db_result_t *existing = SelectForTool(hdb, L"SELECT tool_id FROM object_tools WHERE tool_id=?", *toolId);
      // A failed query and a missing tool are kept apart, as they give different result codes. The
      // check is needed because an update matching no row is not an SQL error, and the later steps
      // would then store rows for a tool that does not exist.
      bool exists = (existing != nullptr) && (DBGetNumRows(existing) > 0);
      if (existing != nullptr)
         DBFreeResult(existing);
      if (!exists)
      {
         DBRollback(hdb);
         // Compares the pointer with null only; the result it pointed to has been freed.
         return (existing != nullptr) ? RCC_INVALID_TOOL_ID : RCC_DB_FAILURE;
      }
   }
   // The chain stops at the first step that fails, and CommitOrRollback then undoes the earlier
   // ones.
   bool success = StoreJsonDefinition(hdb, definition, id, create) && StoreJsonAccessList(hdb, document, id) &&
                  StoreJsonColumns(hdb, document, id, definition.type) && StoreJsonTranslations(hdb, document, id) &&
                  StoreJsonInputFields(hdb, document, id);
   // Left to run after the commit, since a client told earlier could read the old definition. The
   // id is captured by value because the callback must not depend on this function's locals.
   if (success)
      DBAfterCommit(hdb, [id]() { NotifyObjectToolChange(NOTIFY_OBJECT_TOOLS_CHANGED, id); });
   if (!CommitOrRollback(hdb, success))
      return RCC_DB_FAILURE;
   *toolId = id;
   return RCC_SUCCESS;
}
} // namespace

// Codes outside 1 to TYPE_COUNT, 0 included, give "unknown". The result is a static text that the
// caller must not free.
const char *ObjectToolTypeName(int32_t type)
{
   return ((type >= 1) && (type <= TYPE_COUNT)) ? TYPE_NAMES[type - 1] : "unknown";
}

// The match is exact, case included. A null name gives -1, like an unknown one.
int32_t ObjectToolTypeFromName(const char *name)
{
   for (int i = 0; (name != nullptr) && (i < TYPE_COUNT); i++)
   {
      if (!strcmp(name, TYPE_NAMES[i]))
         return i + 1;
   }
   return -1;
}

// Keeps the four known class bits and makes sure at least one is set. A URL tool with 0 gets 15,
// every class; a server script with 0 gets 1, nodes only, but with 6 keeps 6. An action with 6
// becomes 1, since types other than URL, server script and SSH command run on nodes only.
uint32_t NormalizeApplicableClasses(int32_t type, uint32_t classes)
{
   uint32_t defaultClasses = (type == OBJECT_TOOL_URL) ? 15 : 1;
   classes &= 0xF;
   if (classes == 0)
      classes = defaultClasses;
   if ((type != OBJECT_TOOL_URL) && (type != OBJECT_TOOL_SERVER_SCRIPT) && (type != OBJECT_TOOL_SSH_COMMAND))
      classes = 1;
   return classes;
}

// An object id of 0 lists the tools the user may use anywhere. Null means a database failure; an
// unknown object gives an empty array instead. The caller owns the result.
json_t *GetObjectToolsIntoJSON(uint32_t userId, bool fullAccess, const char *types, uint32_t objectId)
{
   std::shared_ptr<NetObj> object;
   if (objectId != 0)
   {
      object = FindObjectById(objectId);
      if (object == nullptr)
         return json_array();
   }
   std::map<uint32_t, std::vector<uint32_t>> lists;
   std::set<int32_t> typeFilter = TypeFilter(types);
   json_t *tools = json_array();
   {
      // This scope gives the connection back before the membership checks below, which read the
      // user database and must not run while one is held.
      PooledConnection hdb;
      if (!LoadAllAccessLists(hdb, &lists))
      {
         json_decref(tools);
         return nullptr;
      }
   }
   // Settled for all tools at once, before the second connection is taken for the rest of the
   // function.
   std::map<uint32_t, bool> usable;
   for (const auto &list : lists)
      usable[list.first] = fullAccess || AccessListAdmits(list.second, userId);

   PooledConnection hdb;
   db_result_t *result = DBSelect(hdb, (String(L"SELECT ") + LIST_COLUMNS + L" FROM object_tools").cstr());
   if (result == nullptr)
   {
      json_decref(tools);
      return nullptr;
   }
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      uint32_t toolId = DBGetFieldUInt32(result, row, 0);
      // A tool without access entries is not in the map, so the lookup yields false and only full
      // access admits it. That is why fullAccess is tested again here.
      bool admitted = fullAccess || usable[toolId];
      if (!typeFilter.empty() && (typeFilter.count(DBGetFieldInt32(result, row, TYPE)) == 0))
         continue;
      // With an object, OfferedOn decides and includes the access check. Without one, access alone
      // counts, so disabled tools are listed too.
      if ((object != nullptr) ? !OfferedOn(object, result, row, admitted) : !admitted)
         continue;
      json_t *tool = ToolToJson(hdb, result, row, false);
      if (tool == nullptr)
      {
         // One unreadable tool fails the whole list rather than leaving a gap in it. The loop is
         // left by break so that the result is still freed.
         json_decref(tools);
         tools = nullptr;
         break;
      }
      json_array_append_new(tools, tool);
   }
   DBFreeResult(result);
   return tools;
}

// JSON null means the user is not admitted; a null pointer means that the tool does not exist or a
// read failed.
json_t *GetObjectToolIntoJSON(uint32_t toolId, uint32_t userId, bool fullAccess)
{
   if (!fullAccess)
   {
      std::vector<uint32_t> entries;
      // This overload uses a connection of its own and returns it, so none is held during the
      // check that follows.
      if (!LoadAccessList(toolId, &entries))
         return nullptr;
      // An empty list admits nobody, so without full access an id that has no entries gives JSON
      // null, whether or not the tool exists.
      if (!AccessListAdmits(entries, userId))
         return json_null();
   }
   PooledConnection hdb;
   db_result_t *result = SelectForTool(hdb, (String(L"SELECT ") + LIST_COLUMNS + L" FROM object_tools WHERE tool_id=?").cstr(), toolId);
   if (result == nullptr)
      return nullptr;
   json_t *tool = (DBGetNumRows(result) > 0) ? ToolToJson(hdb, result, 0, true) : nullptr;
   // Taken now because the result is freed before AddFullAccessMembers needs the type.
   int32_t type = (tool != nullptr) ? DBGetFieldInt32(result, 0, TYPE) : 0;
   DBFreeResult(result);
   if ((tool != nullptr) && fullAccess && !AddFullAccessMembers(hdb, toolId, type, tool))
   {
      json_decref(tool);
      return nullptr;
   }
   return tool;
}

// Works on a local id starting at 0, which is what selects creation; whatever the caller's
// variable held is ignored, and it is written only on success.
uint32_t CreateObjectToolFromJson(const json_t *document, uint32_t *toolId)
{
   uint32_t id = 0;
   uint32_t rcc = ModifyObjectToolFromJson(document, &id);
   if (rcc == RCC_SUCCESS)
      *toolId = id;
   return rcc;
}

uint32_t UpdateObjectToolFromJson(uint32_t toolId, const json_t *document)
{
   // An id of 0 would make ModifyObjectToolFromJson create a new tool.
   if (toolId == 0)
      return RCC_INVALID_TOOL_ID;
   return ModifyObjectToolFromJson(document, &toolId);
}
