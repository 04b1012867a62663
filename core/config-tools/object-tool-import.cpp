// Import of the object-tool element of a configuration document, in its
// JSON and legacy XML forms: the tool found by its GUID, created or
// replaced in one transaction, and its icon stored in the image library.
#include "object-tool-store.h"
#include "ovcore-config-tools-localized-strings.h"
#include "ovcore-config-tools-object-tool-transfer.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-config-tools-svg.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-input-fields.h"

#include <ovconfig.h>
#include <ovcp-notify-codes.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Two readers bring the JSON and XML forms into one intermediate structure, and a single routine
// stores it whichever form it came from. That routine checks the GUID, looks the tool up, takes an
// id if there is none yet and opens a transaction. Inside it the icon comes first, then the
// definition, the access list of a new tool, columns, translations and input fields. The first of
// these writes to fail ends the sequence and fails the import, except that an icon that cannot be
// stored merely leaves the tool without one.
const wchar_t *const TOOL_IMPORT_LABEL = L"ImportObjectTool()";
// InsertImage writes the same text as a literal in its SQL, and MakeObjectToolImageName searches
// for it. The three must agree, or IsOwnIcon no longer recognises images created here.
const wchar_t *const ICON_CATEGORY = L"Object Tools";
const size_t MAX_IMPORTED_TEXT = 255;
// The width of images.mimetype.
const size_t MAX_MIME_TYPE = 32;
const int TOOL_IMPORT_ERROR = 1;
const int TOOL_IMPORT_WARNING = 2;
const int TOOL_IMPORT_INFO = 3;

typedef std::optional<String> OptionalText; // absent: stored as NULL

// The position in ImportedTool::columns becomes the column number, so the order of the document
// matters. captureGroup ends up in col_substr.
struct ImportedColumn
{
   String name, oid;
   int32_t format, captureGroup;
};

// One element as either form gives it.
struct ImportedTool
{
   String guidText;
   int32_t type = 0;
   String name;
   // Absent and empty are kept apart here: BindText writes NULL for the first and the text itself
   // for the second.
   OptionalText data, description, filter, confirmation, commandName, commandShortName, remoteHost;
   uint32_t flags = 0;
   int32_t remotePort = 0;
   uint32_t applicableClasses = 0;
   // The XML form leaves mimeType empty, so GuessImageMimeType then works from the image bytes.
   String iconId, image, mimeType;
   std::vector<ImportedColumn> columns;
   std::vector<InputField> inputFields;
   bool hasTranslations = false; // the legacy form neither keeps nor replaces them
   LocalizedStringSet translations;
};

void LogImport(const ImportLogWriter &log, int type, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   wchar_t text[1024];
   vswprintf(text, 1024, format, args);
   va_end(args);
   log(type, TOOL_IMPORT_LABEL, text);
}

// Accelerator marks go: a single "&" is dropped, "&&" becomes "&".
String WithoutAccelerators(const wchar_t *name)
{
   StringBuffer text;
   for (const wchar_t *p = name; (*p != 0) && (text.length() < MAX_IMPORTED_TEXT); p++)
   {
      if (*p == L'&')
      {
         // At the end of the name p[1] is the terminator, so a trailing single mark is dropped as
         // well. "Save && &Run" becomes "Save & Run".
         if (p[1] != L'&')
            continue;
         p++;
      }
      text.append(*p);
   }
   return text;
}

// Builds the two names an icon can carry: tool 107 called "&Ping" gives "Object tool: Ping" or,
// with the id, "Object tool: Ping-107". IsOwnIcon recomputes both to recognise a tool's image, so
// a changed format makes existing icons look foreign.
String IconName(const wchar_t *toolName, uint32_t toolId, bool withId)
{
   String name = WithoutAccelerators(toolName);
   wchar_t text[128];
   // The shorter cut leaves room for the id: 13 characters of prefix, 36 of name, a dash and up to
   // 10 digits make 60, against 61 for the plain form. Both fit the buffer.
   if (withId)
      swprintf(text, 128, L"Object tool: %.36ls-%u", name.cstr(), toolId);
   else
      swprintf(text, 128, L"Object tool: %.48ls", name.cstr());
   return String(text);
}

std::vector<uint8_t> DecodeHex(const wchar_t *hex)
{
   std::vector<uint8_t> bytes;
   size_t length = (hex != nullptr) ? wcslen(hex) : 0;
   if (length < 2)
      return bytes;
   // Two digits make a byte, and an odd last digit is left out: "89504" gives 2 bytes. The second
   // resize keeps just as many bytes as the conversion reports.
   bytes.resize(length / 2);
   bytes.resize(StrToBinW(hex, bytes.data(), bytes.size()));
   return bytes;
}

// SVG bytes become their sanitized form, whichever type they claim; false
// when they are no safe SVG.
bool SafeImageBytes(const String &mimeType, std::vector<uint8_t> *bytes)
{
   // Either sign is enough. Looking at the bytes too keeps SVG content from passing unsanitized
   // under the label of another image type.
   if (!IsSvgMediaType(mimeType) && !LooksLikeSvg(bytes->data(), bytes->size()))
      return true;
   std::string sanitized;
   if (!SanitizeSVGData(std::string(bytes->begin(), bytes->end()), &sanitized))
      return false;
   bytes->assign(sanitized.begin(), sanitized.end());
   return true;
}

// When found is false the other members are empty; when it is true, data may still be empty for a
// row without image bytes.
struct StoredImage
{
   bool found = false;
   String category, name;
   std::vector<uint8_t> data;
};

// False when the statement cannot be prepared.
bool ReadImage(db_handle_t *hdb, const uuid &guid, StoredImage *image)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT category,name,image_data FROM images WHERE guid=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guid);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if ((result != nullptr) && (DBGetNumRows(result) > 0))
   {
      image->found = true;
      image->category = DBGetFieldAsString(result, 0, 0);
      image->name = DBGetFieldAsString(result, 0, 1);
      // The call without a buffer yields the size, and the second one fills the vector once it has
      // that size.
      ssize_t size = DBGetFieldBinary(result, 0, 2, nullptr, 0);
      if (size > 0)
      {
         image->data.resize(size);
         DBGetFieldBinary(result, 0, 2, image->data.data(), image->data.size());
      }
   }
   if (result != nullptr)
      DBFreeResult(result);
   return true;
}

bool UpdateImage(db_handle_t *hdb, const uuid &guid, const String &mimeType, const std::vector<uint8_t> &bytes)
{
   // Name and category stay as they are, so an image updated in place is still recognised by
   // IsOwnIcon later.
   db_statement_t *stmt = DBPrepare(hdb, L"UPDATE images SET mimetype=?,image_data=? WHERE guid=?");
   if (stmt == nullptr)
      return false;
   // Type and bytes are bound without a copy and belong to the caller; they must stay unchanged
   // until DBExecute returns.
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, mimeType, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_TEXT, bytes.data(), bytes.size(), DB_BIND_STATIC);
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, guid);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool InsertImage(db_handle_t *hdb, const uuid &guid, const String &name, const String &mimeType, const std::vector<uint8_t> &bytes)
{
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO images (guid,name,category,mimetype,protected,image_data) VALUES (?,?,'Object Tools',?,0,?)");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guid);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, mimeType, DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_TEXT, bytes.data(), bytes.size(), DB_BIND_STATIC);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// Whether the image was made for this tool alone: named for it and used by
// no other tool.
bool IsOwnIcon(db_handle_t *hdb, const uuid &guid, const StoredImage &image, uint32_t toolId, const wchar_t *toolName)
{
   // The name compared is the one being imported, not the one stored. A tool renamed by the import
   // therefore fails this test, and its new picture gets a row of its own.
   if ((wcscmp(image.category, ICON_CATEGORY) != 0) ||
       ((wcscmp(image.name, IconName(toolName, toolId, false)) != 0) && (wcscmp(image.name, IconName(toolName, toolId, true)) != 0)))
      return false;
   // A picture that another tool also shows must not change with this one. If the count cannot be
   // read, the answer is false, and the caller creates a new image rather than overwrite this one.
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT COUNT(*) FROM object_tools WHERE icon=? AND tool_id<>?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guid);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, toolId);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   bool unshared = (result != nullptr) && (DBGetNumRows(result) > 0) && (DBGetFieldInt32(result, 0, 0) == 0);
   if (result != nullptr)
      DBFreeResult(result);
   return unshared;
}

OptionalText OptionalMember(const json_t *element, const char *member)
{
   return json_object_get_text(const_cast<json_t *>(element), member);
}

int64_t NumberMember(const json_t *element, const char *member)
{
   // A missing number reads as 0. For the tool type this means rejection, since ImportTool accepts
   // 1 to 10.
   return json_object_get_integer_or(const_cast<json_t *>(element), member, 0);
}

ImportedTool ToolFromJson(const json_t *element)
{
   ImportedTool tool;
   tool.guidText = json_object_get_text(const_cast<json_t *>(element), "guid");
   tool.type = static_cast<int32_t>(NumberMember(element, "type"));
   tool.name = String(json_object_get_text(const_cast<json_t *>(element), "name")).substring(0, MAX_IMPORTED_TEXT);
   tool.data = OptionalMember(element, "data");
   tool.description = OptionalMember(element, "description");
   tool.filter = OptionalMember(element, "filter");
   tool.confirmation = OptionalMember(element, "confirmation");
   tool.commandName = OptionalMember(element, "commandName");
   tool.commandShortName = OptionalMember(element, "commandShortName");
   tool.remoteHost = OptionalMember(element, "remoteHost");
   tool.flags = static_cast<uint32_t>(NumberMember(element, "flags"));
   tool.remotePort = static_cast<int32_t>(NumberMember(element, "remotePort"));
   tool.applicableClasses = static_cast<uint32_t>(NumberMember(element, "applicableClasses"));
   tool.iconId = json_object_get_text(const_cast<json_t *>(element), "iconId");
   tool.image = json_object_get_text(const_cast<json_t *>(element), "image");
   tool.mimeType = json_object_get_text(const_cast<json_t *>(element), "iconMimetype");
   json_t *columns = json_object_get(element, "columns");
   // json_is_array is false for a missing member, so absent columns simply give an empty list. The
   // input field and translation loops below rely on the same.
   for (size_t i = 0; json_is_array(columns) && (i < json_array_size(columns)); i++)
   {
      json_t *column = json_array_get(columns, i);
      if (json_is_object(column))
         tool.columns.push_back({json_object_get_text(column, "name"), json_object_get_text(column, "oid"),
                                 static_cast<int32_t>(NumberMember(column, "format")), static_cast<int32_t>(NumberMember(column, "captureGroup"))});
   }
   json_t *fields = json_object_get(element, "inputFields");
   for (size_t i = 0; json_is_array(fields) && (i < json_array_size(fields)); i++)
   {
      json_t *field = json_array_get(fields, i);
      if (!json_is_object(field))
         continue;
      InputField input = {};
      // wcslcpy cuts longer texts to the array size and terminates them.
      wcslcpy(input.name, json_object_get_text(field, "name"), MAX_INPUT_FIELD_NAME);
      wcslcpy(input.displayName, json_object_get_text(field, "displayName"), MAX_INPUT_FIELD_DISPLAY_NAME);
      wcslcpy(input.defaultValue, json_object_get_text(field, "defaultValue"), MAX_INPUT_FIELD_DEFAULT_VALUE);
      input.type = static_cast<int16_t>(NumberMember(field, "type"));
      input.flags = static_cast<uint32_t>(NumberMember(field, "flags"));
      // Numbered from 1 by the place in the array, counting skipped elements: for an object, a
      // number and another object the sequences are 1 and 3.
      input.sequence = static_cast<int16_t>(i + 1);
      tool.inputFields.push_back(input);
   }
   // Set even when the element has no translations member, so StoreTool then saves an empty set.
   tool.hasTranslations = true;
   json_t *translations = json_object_get(element, "translations");
   for (size_t i = 0; json_is_array(translations) && (i < json_array_size(translations)); i++)
   {
      json_t *translation = json_array_get(translations, i);
      if (!json_is_object(translation))
         continue;
      String field = String(json_object_get_text(translation, "field")).substring(0, MAX_LOCALIZED_FIELD_TAG);
      String language = String(json_object_get_text(translation, "language")).substring(0, MAX_LOCALIZED_LANGUAGE);
      tool.translations.set(field, language, json_object_get_text(translation, "value"));
   }
   return tool;
}

OptionalText OptionalEntry(const ConfigEntry *element, const wchar_t *name)
{
   // A null value means that the entry is missing, and it stays absent instead of turning into an
   // empty text.
   const wchar_t *value = element->getSubEntryValue(name);
   return (value != nullptr) ? OptionalText(String(value)) : OptionalText();
}

ImportedTool ToolFromConfig(const ConfigEntry *element)
{
   ImportedTool tool;
   tool.guidText = element->getSubEntryValue(L"guid", 0, L"");
   tool.type = element->getSubEntryValueAsInt(L"type");
   tool.name = String(element->getSubEntryValue(L"name", 0, L"")).substring(0, MAX_IMPORTED_TEXT);
   tool.data = OptionalEntry(element, L"data");
   tool.description = OptionalEntry(element, L"description");
   tool.filter = OptionalEntry(element, L"filter");
   tool.confirmation = OptionalEntry(element, L"confirmation");
   tool.commandName = OptionalEntry(element, L"commandName");
   tool.commandShortName = OptionalEntry(element, L"commandShortName");
   tool.remoteHost = OptionalEntry(element, L"remoteHost");
   tool.flags = element->getSubEntryValueAsUInt(L"flags");
   tool.remotePort = element->getSubEntryValueAsInt(L"remotePort");
   tool.applicableClasses = element->getSubEntryValueAsUInt(L"applicableClasses");
   tool.iconId = element->getSubEntryValue(L"iconId", 0, L"");
   tool.image = element->getSubEntryValue(L"image", 0, L"");
   ConfigEntry *columns = element->findEntry(L"columns");
   if (columns != nullptr)
   {
      // The order in which the entries are returned becomes the column numbering in StoreColumns.
      std::unique_ptr<ObjectArray<ConfigEntry>> entries = columns->getOrderedSubEntries(L"column#*");
      for (int i = 0; i < entries->size(); i++)
      {
         ConfigEntry *column = entries->get(i);
         tool.columns.push_back({column->getSubEntryValue(L"name", 0, L""), column->getSubEntryValue(L"oid", 0, L""),
                                 column->getSubEntryValueAsInt(L"format"), column->getSubEntryValueAsInt(L"captureGroup")});
      }
   }
   ConfigEntry *fields = element->findEntry(L"inputFields");
   if (fields != nullptr)
   {
      std::unique_ptr<ObjectArray<ConfigEntry>> entries = fields->getOrderedSubEntries(L"inputField#*");
      for (int i = 0; i < entries->size(); i++)
      {
         ConfigEntry *field = entries->get(i);
         InputField input = {};
         wcslcpy(input.name, field->getSubEntryValue(L"name", 0, L""), MAX_INPUT_FIELD_NAME);
         wcslcpy(input.displayName, field->getSubEntryValue(L"displayName", 0, L""), MAX_INPUT_FIELD_DISPLAY_NAME);
         wcslcpy(input.defaultValue, field->getSubEntryValue(L"defaultValue", 0, L""), MAX_INPUT_FIELD_DEFAULT_VALUE);
         input.type = static_cast<int16_t>(field->getSubEntryValueAsInt(L"type"));
         input.flags = field->getSubEntryValueAsUInt(L"flags");
         input.sequence = static_cast<int16_t>(i + 1);
         tool.inputFields.push_back(input);
      }
   }
   // hasTranslations is still false here, which makes StoreTool leave the stored translations of a
   // replaced tool alone.
   return tool;
}

void BindText(db_statement_t *stmt, int pos, int sqlType, const OptionalText &text)
{
   // The text is bound without a copy, so it must be a member of the ImportedTool that outlives
   // the statement, not a temporary.
   if (text.has_value())
      DBBind(stmt, pos, sqlType, text->cstr(), DB_BIND_STATIC);
   else
      DBBind(stmt, pos, sqlType, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
}

bool StoreDefinition(db_handle_t *hdb, const ImportedTool &tool, uint32_t toolId, const uuid &icon, bool create)
{
   // One set of bindings serves both the insert and the update, so the two statements of
   // PrepareDefinitionWrite must keep their first 14 parameters in the order used here.
   db_statement_t *stmt = PrepareDefinitionWrite(hdb, create);
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, tool.name, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, tool.type);
   BindText(stmt, 3, DB_SQLTYPE_TEXT, tool.data);
   BindText(stmt, 4, DB_SQLTYPE_VARCHAR, tool.description);
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, tool.flags);
   BindText(stmt, 6, DB_SQLTYPE_TEXT, tool.filter);
   BindText(stmt, 7, DB_SQLTYPE_VARCHAR, tool.confirmation);
   BindText(stmt, 8, DB_SQLTYPE_VARCHAR, tool.commandName);
   BindText(stmt, 9, DB_SQLTYPE_VARCHAR, tool.commandShortName);
   DBBind(stmt, 10, DB_SQLTYPE_VARCHAR, icon);
   DBBind(stmt, 11, DB_SQLTYPE_INTEGER, tool.remotePort);
   BindText(stmt, 12, DB_SQLTYPE_VARCHAR, tool.remoteHost);
   DBBind(stmt, 13, DB_SQLTYPE_INTEGER, NormalizeApplicableClasses(tool.type, tool.applicableClasses));
   DBBind(stmt, 14, DB_SQLTYPE_INTEGER, toolId);
   // The GUID is a parameter of the insert alone; a replaced tool was found by that GUID and has
   // it already.
   if (create)
      DBBind(stmt, 15, DB_SQLTYPE_VARCHAR, tool.guidText, DB_BIND_STATIC);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool StoreNewAccessList(db_handle_t *hdb, uint32_t toolId, uint32_t importingUserId)
{
   // User id 0 adds no entry and still counts as success. ImportTool then logs a warning that the
   // new access list is empty.
   if (importingUserId == 0)
      return true;
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (?,?)");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, importingUserId);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool StoreColumns(db_handle_t *hdb, const ImportedTool &tool, uint32_t toolId)
{
   // Comes before the type check, so a tool replaced by one of a type without columns does not
   // keep its old rows.
   if (!ExecuteForTool(hdb, L"DELETE FROM object_tools_table_columns WHERE tool_id=?", toolId))
      return false;
   if (((tool.type != OBJECT_TOOL_SNMP_TABLE) && (tool.type != OBJECT_TOOL_AGENT_LIST)) || tool.columns.empty())
      return true;
   // The last argument tells whether the statement will be executed more than once.
   db_statement_t *stmt = DBPrepare(
       hdb, L"INSERT INTO object_tools_table_columns (tool_id,col_number,col_name,col_oid,col_format,col_substr) VALUES (?,?,?,?,?,?)",
       tool.columns.size() > 1);
   if (stmt == nullptr)
      return false;
   bool success = true;
   for (size_t i = 0; (i < tool.columns.size()) && success; i++)
   {
      const ImportedColumn &column = tool.columns[i];
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
      // Column numbers start at 0, unlike the sequence of input fields, which starts at 1.
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i));
      // substring returns a temporary that is gone after this line, so the text must be copied;
      // column.oid lives in the tool and can be bound in place.
      DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, column.name.substring(0, MAX_IMPORTED_TEXT), DB_BIND_TRANSIENT);
      DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, column.oid, DB_BIND_STATIC);
      DBBind(stmt, 5, DB_SQLTYPE_INTEGER, column.format);
      DBBind(stmt, 6, DB_SQLTYPE_INTEGER, column.captureGroup);
      success = DBExecute(stmt);
   }
   DBFreeStatement(stmt);
   return success;
}

bool StoreTool(db_handle_t *hdb, const ImportedTool &tool, uint32_t toolId, bool create, uint32_t importingUserId)
{
   // Read before StoreDefinition overwrites the column. A new tool has no row to ask.
   uuid currentIcon = create ? uuid::NULL_UUID : GetObjectToolIcon(hdb, toolId);
   String mimeType = tool.mimeType;
   char *mime = mimeType.isEmpty() ? nullptr : UTF8StringFromWideString(mimeType);
   // Must precede StoreDefinition, which writes the resulting GUID. A null result is stored as it
   // is, so replacing a tool from an element with neither icon id nor image takes its icon away.
   uuid icon = ImportObjectToolIcon(hdb, toolId, tool.name, tool.iconId, tool.image, mime, currentIcon);
   MemFree(mime);
   // The && chain stops at the first failure and hands false to ImportTool. The access list is
   // written for a new tool only, and the old input fields are deleted even when the element
   // brings none.
   return StoreDefinition(hdb, tool, toolId, icon, create) && (!create || StoreNewAccessList(hdb, toolId, importingUserId)) &&
          StoreColumns(hdb, tool, toolId) &&
          (!tool.hasTranslations || SaveLocalizedStrings(hdb, OBJECT_TOOL_ENTITY_CLASS, toolId, tool.translations)) &&
          ExecuteForTool(hdb, L"DELETE FROM input_fields WHERE category='T' AND owner_id=?", toolId) &&
          (tool.inputFields.empty() || InsertInputFields(hdb, L'T', toolId, tool.inputFields));
}

// The id of the tool with the GUID, 0 for none; false when it cannot be read.
bool FindToolByGuid(db_handle_t *hdb, const String &guid, uint32_t *toolId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT tool_id FROM object_tools WHERE guid=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   // A failed query must not look like a missing tool, since ImportTool would then create a second
   // one with the same GUID.
   if (result == nullptr)
      return false;
   *toolId = (DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   return true;
}

bool ImportTool(const ImportedTool &tool, bool replaceExisting, uint32_t importingUserId, const ImportLogWriter &log)
{
   if (tool.guidText.isEmpty())
   {
      LogImport(log, TOOL_IMPORT_ERROR, L"Missing object tool GUID");
      return false;
   }
   // A text that does not parse as a GUID gives a null one.
   if (uuid::parse(tool.guidText).isNull())
   {
      LogImport(log, TOOL_IMPORT_ERROR, L"Object tool GUID %ls is invalid", tool.guidText.cstr());
      return false;
   }
   PooledConnection hdb;
   uint32_t toolId;
   if (!FindToolByGuid(hdb, tool.guidText, &toolId))
   {
      LogImport(log, TOOL_IMPORT_ERROR, L"Database failure");
      return false;
   }
   bool create = (toolId == 0);
   // Leaving an existing tool untouched counts as success. It is not logged, and the type of the
   // element is not checked in this case.
   if (!create && !replaceExisting)
      return true;
   if ((tool.type < 1) || (tool.type > 10))
   {
      LogImport(log, TOOL_IMPORT_ERROR, L"Object tool %ls has unsupported type %d", tool.guidText.cstr(), tool.type);
      return false;
   }
   // Taken before the transaction: a new block of ids stores its mark on a
   // connection of its own, which on SQLite waits for this transaction.
   if (create)
      toolId = CreateUniqueId(IDG_OBJECT_TOOL);
   // Id 0 means that none could be obtained. It also serves as "not found" in FindToolByGuid, so
   // it can never be stored as a tool's id.
   if (toolId == 0 || !DBBegin(hdb))
   {
      LogImport(log, TOOL_IMPORT_ERROR, L"Database failure");
      return false;
   }
   bool success = StoreTool(hdb, tool, toolId, create, importingUserId);
   if (success)
      DBAfterCommit(hdb, [toolId]() { NotifyObjectToolChange(NOTIFY_OBJECT_TOOLS_CHANGED, toolId); });
   // Called with either outcome, so the transaction begun above is ended on both paths, and a
   // failed write and a failed commit share one message.
   if (!CommitOrRollback(hdb, success))
   {
      LogImport(log, TOOL_IMPORT_ERROR, L"Database failure");
      return false;
   }
   // The access list of a replaced tool is not touched, so the importing user gains no access
   // through a replacement.
   if (!create)
      LogImport(log, TOOL_IMPORT_INFO, L"Object tool %ls replaced; its access list is kept", tool.guidText.cstr());
   else if (importingUserId != 0)
      LogImport(log, TOOL_IMPORT_INFO, L"Object tool %ls created; its access list holds the importing user only", tool.guidText.cstr());
   else
      LogImport(log, TOOL_IMPORT_WARNING, L"Object tool %ls created with an empty access list: only users with full access may use it",
          tool.guidText.cstr());
   return true;
}
} // namespace

String GuessImageMimeType(const char *mimeType, const uint8_t *data, size_t size)
{
   // A declared type wins without a look at the data and is cut to what the column holds.
   if ((mimeType != nullptr) && (*mimeType != 0))
   {
      wchar_t *wide = WideStringFromUTF8String(mimeType);
      String text = String(wide).substring(0, MAX_MIME_TYPE);
      MemFree(wide);
      return text;
   }
   static const uint8_t PNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
   // Each test checks the size before it reads, so an empty image, whose data pointer may be null,
   // falls through to the default at the end.
   if ((size >= 8) && (memcmp(data, PNG, 8) == 0))
      return String(L"image/png");
   if ((size >= 6) && ((memcmp(data, "GIF87a", 6) == 0) || (memcmp(data, "GIF89a", 6) == 0)))
      return String(L"image/gif");
   if ((size >= 3) && (data[0] == 0xFF) && (data[1] == 0xD8) && (data[2] == 0xFF))
      return String(L"image/jpeg");
   if ((size >= 2) && (data[0] == 'B') && (data[1] == 'M'))
      return String(L"image/bmp");
   // Only the first character is tested, so any markup counts as SVG here. SafeImageBytes then
   // sends it through the sanitizer, and what that refuses is not stored.
   if ((size >= 1) && (data[0] == '<'))
      return String(L"image/svg+xml");
   return String(L"image/png");
}

String MakeObjectToolImageName(uint32_t toolId, const wchar_t *toolName, db_handle_t *hdb)
{
   // The plain name is preferred, and the id is added only when an image of the category already
   // has that name. A failed lookup also gives the plain name.
   String name = IconName(toolName, toolId, false);
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT 1 FROM images WHERE name=? AND category='Object Tools'");
   if (stmt == nullptr)
      return name;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   bool taken = (result != nullptr) && (DBGetNumRows(result) > 0);
   if (result != nullptr)
      DBFreeResult(result);
   return taken ? IconName(toolName, toolId, true) : name;
}

uuid GetObjectToolIcon(db_handle_t *hdb, uint32_t toolId)
{
   db_result_t *result = SelectForTool(hdb, L"SELECT icon FROM object_tools WHERE tool_id=?", toolId);
   if (result == nullptr)
      return uuid::NULL_UUID;
   // No such tool and a failed query both give a null GUID, which ImportObjectToolIcon takes as
   // having no current icon.
   uuid icon = (DBGetNumRows(result) > 0) ? DBGetFieldGUID(result, 0, 0) : uuid::NULL_UUID;
   DBFreeResult(result);
   return icon;
}

uuid ImportObjectToolIcon(db_handle_t *hdb, uint32_t toolId, const wchar_t *toolName, const wchar_t *iconIdText, const wchar_t *imageHex,
                          const char *mimeType, const uuid &currentIcon)
{
   // An id that does not parse is treated as missing, so an image that came with it is still
   // imported, by the path for images without an id.
   uuid iconId = ((iconIdText != nullptr) && (*iconIdText != 0)) ? uuid::parse(iconIdText) : uuid::NULL_UUID;
   std::vector<uint8_t> bytes = DecodeHex(imageHex);
   if (bytes.empty() && iconId.isNull())
      return uuid::NULL_UUID;
   String type = GuessImageMimeType(mimeType, bytes.data(), bytes.size());
   // Done before any comparison or write, so the bytes compared with stored rows are the ones that
   // would be written. Importing an unchanged SVG again can then find its earlier form.
   if (!bytes.empty() && !SafeImageBytes(type, &bytes))
      return uuid::NULL_UUID;

   // The element brings an image without an id; bytes cannot be empty here, as that case has
   // returned above. An equal current image is kept, the tool's own one is overwritten, and
   // otherwise a new row is made while the former image stays in the table.
   if (iconId.isNull())
   {
      StoredImage current;
      if (!currentIcon.isNull() && ReadImage(hdb, currentIcon, &current) && current.found)
      {
         if (current.data == bytes)
            return currentIcon;
         if (IsOwnIcon(hdb, currentIcon, current, toolId, toolName))
            return UpdateImage(hdb, currentIcon, type, bytes) ? currentIcon : uuid::NULL_UUID;
      }
      uuid created = uuid::generate();
      return InsertImage(hdb, created, MakeObjectToolImageName(toolId, toolName, hdb), type, bytes) ? created : uuid::NULL_UUID;
   }

   StoredImage stored;
   if (!ReadImage(hdb, iconId, &stored))
      return uuid::NULL_UUID;
   if (stored.found)
   {
      // The named image is used as it stands when there is nothing new to write. An image of
      // another category is also used but never overwritten, since it was not made as a tool icon.
      if (bytes.empty() || (stored.data == bytes) || (wcscmp(stored.category, ICON_CATEGORY) != 0))
         return iconId;
      return UpdateImage(hdb, iconId, type, bytes) ? iconId : uuid::NULL_UUID;
   }
   // An id unknown to this library is of use only with image bytes. The row is then created under
   // the given id, so a later import of the same element finds it.
   if (bytes.empty())
      return uuid::NULL_UUID;
   return InsertImage(hdb, iconId, MakeObjectToolImageName(toolId, toolName, hdb), type, bytes) ? iconId : uuid::NULL_UUID;
}

bool ImportObjectTool(const json_t *element, bool replaceExisting, uint32_t importingUserId, const ImportLogWriter &log)
{
   // The structure lives until the end of this full expression, which covers the statements that
   // bind its texts without copying.
   return ImportTool(ToolFromJson(element), replaceExisting, importingUserId, log);
}

bool ImportObjectTool(const ConfigEntry *element, bool replaceExisting, uint32_t importingUserId, const ImportLogWriter &log)
{
   return ImportTool(ToolFromConfig(element), replaceExisting, importingUserId, log);
}
