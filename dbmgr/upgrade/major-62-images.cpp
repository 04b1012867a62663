// Steps 62.12 to 62.15 of major version 62: the image library's data moves
// from files into the database, and object tool icons into the image library.
#include "../dbmgr.h"
#include "major-62-steps.h"
#include "step-helpers.h"
#include <ovbase64.h>
#include <ovdbmgr.h>
#include <ovdirs.h>
#include <ovfileio.h>
#include <ovtext.h>
#include <ovterminal.h>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace
{
// A 33 x 34 palette PNG: a grey frame crossed in red.
const char *const PLACEHOLDER_IMAGE =
    "iVBORw0KGgoAAAANSUhEUgAAACEAAAAiCAMAAADmrkDzAAAACVBMVEX///+goKDcPDyCDvcMAAAAAXRSTlMAQObYZgAAAItJREFUeNqd1FsSgCAIQFFk/4tOQxNUuk1+JZzJJ4oUeWs1"
    "W6hVopr+QbWNUIWmwIRkpMVNJOSOdnEkFhtCjkK82EkPTLGS0XUikqfjhSfzM4gZdzaKkfHjLcJyYUKraNm4qE1su/tD4Cg4U1wt7hjuOp4cnj7eILyFyV2fAqsBK4qrkir7y+sAL8wF"
    "g9kBizlF6skAAAAASUVORK5CYII=";

// The image's bytes: its file, else the stock image of that GUID, else the placeholder. False when built-in data does not decode.
bool ChooseImageData(const wchar_t *dataDirectory, const wchar_t *guid, std::string *data)
{
   String path = String::format(L"%ls/images/%ls", dataDirectory, guid);
   // Only a GUID names a file, so that no stored text can point the read elsewhere.
   if (IsImageGuidText(guid) && LoadFileBytes(path.cstr(), data))
      return true;
   const char *encoded = FindStockImage(guid);
   if (encoded == nullptr)
   {
      WriteToTerminalEx(L"WARNING: image file \"%ls\" is missing; inserting placeholder image\n", path.cstr());
      encoded = PLACEHOLDER_IMAGE;
   }
   std::vector<uint8_t> bytes;
   if (!Base64Decode(encoded, &bytes))
   {
      WriteToTerminalEx(L"Cannot decode embedded image data for \"%ls\"\n", path.cstr());
      return false;
   }
   data->assign(bytes.begin(), bytes.end());
   return true;
}

// Binds the bytes for the statement to free.
void BindBytes(db_statement_t *statement, int position, const void *bytes, size_t size)
{
   void *copy = MemAlloc(size > 0 ? size : 1);
   memcpy(copy, bytes, size);
   DBBind(statement, position, DB_SQLTYPE_TEXT, copy, size, DB_BIND_DYNAMIC);
}

bool LoadImageData()
{
   db_result_t *images = SelectForStep(L"SELECT guid FROM images");
   if (images == nullptr)
      return g_ignoreErrors;
   db_statement_t *update = PrepareForStep(L"UPDATE images SET image_data=? WHERE guid=?", false);
   if (update == nullptr)
   {
      DBFreeResult(images);
      return g_ignoreErrors;
   }
   wchar_t dataDirectory[MAX_PATH];
   GetOrvaneDirectory(ovDirData, dataDirectory, MAX_PATH);
   bool success = true;
   int count = DBGetNumRows(images);
   for (int row = 0; (row < count) && success; row++)
   {
      wchar_t guid[64];
      DBGetField(images, row, 0, guid, 64);
      std::string data;
      if (!ChooseImageData(dataDirectory, guid, &data))
      {
         success = g_ignoreErrors;
         continue;
      }
      BindBytes(update, 1, data.data(), data.size());
      DBBind(update, 2, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
      success = RunUnderSavepoint([update] { return SQLExecute(update); }, StatementKind::Checked);
   }
   DBFreeStatement(update);
   DBFreeResult(images);
   return success;
}

struct IconStatements
{
   db_statement_t *insert;
   db_statement_t *update;
   db_statement_t *nameInUse;
};

// "Object tool: <name>", or with the tool id when an image of the library has that name already; a failed test keeps the first.
String IconImageName(db_statement_t *nameInUse, const String &toolName, uint32_t toolId)
{
   String name = String::format(L"Object tool: %.48ls", toolName.cstr());
   DBBind(nameInUse, 1, DB_SQLTYPE_VARCHAR, name.cstr(), DB_BIND_STATIC);
   db_result_t *found = nullptr;
   RunUnderSavepoint([&found, nameInUse] { return (found = DBSelectPrepared(nameInUse)) != nullptr; }, StatementKind::Unguarded);
   if (found == nullptr)
      return name;
   if (DBGetNumRows(found) > 0)
      name = String::format(L"Object tool: %.36ls-%u", toolName.cstr(), toolId);
   DBFreeResult(found);
   return name;
}

enum class IconMove
{
   Moved,
   NotMoved, // the step goes on (-X), the icon stays where it was
   Stop
};

IconMove MoveIcon(const IconStatements &statements, db_result_t *tools, int row)
{
   uint32_t toolId = DBGetFieldUInt32(tools, row, 0);
   wchar_t toolName[256];
   DBGetField(tools, row, 1, toolName, 256);
   const char *hex = DBGetFieldUTF8View(tools, row, 2);
   if ((hex == nullptr) || (*hex == 0))
      return IconMove::Moved;
   std::vector<BYTE> bytes(strlen(hex) / 2 + 1);
   size_t size = StrToBinA(hex, bytes.data(), strlen(hex) / 2);
   if (size == 0)
   {
      WriteToTerminalEx(L"Cannot decode icon for object tool [%u] \"%ls\"\n", toolId, toolName);
      return g_ignoreErrors ? IconMove::Moved : IconMove::Stop;
   }
   String name = IconImageName(statements.nameInUse, ToolNameWithoutMnemonics(toolName).left(255), toolId);
   String guid = GuidToString(uuid::generate());
   DBBind(statements.insert, 1, DB_SQLTYPE_VARCHAR, guid.cstr(), DB_BIND_STATIC);
   DBBind(statements.insert, 2, DB_SQLTYPE_VARCHAR, name.cstr(), DB_BIND_STATIC);
   DBBind(statements.insert, 3, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(ImageMimeType(bytes.data(), size)),
          DB_BIND_STATIC);
   BindBytes(statements.insert, 4, bytes.data(), size);
   bool inserted = false;
   if (!RunUnderSavepoint([&inserted, &statements] { return inserted = SQLExecute(statements.insert); }, StatementKind::Checked))
      return IconMove::Stop;
   DBBind(statements.update, 1, DB_SQLTYPE_VARCHAR, guid.cstr(), DB_BIND_STATIC);
   DBBind(statements.update, 2, DB_SQLTYPE_INTEGER, toolId);
   if (!RunUnderSavepoint([&statements] { return SQLExecute(statements.update); }, StatementKind::Checked))
      return IconMove::Stop;
   return inserted ? IconMove::Moved : IconMove::NotMoved;
}

// The icons of every tool that has one; false when the step stops. allMoved tells whether every icon found its image.
bool MoveIcons(bool *allMoved)
{
   *allMoved = true;
   db_result_t *tools = SelectForStep((g_dbSyntax == DB_SYNTAX_ORACLE)
                                          ? L"SELECT tool_id,tool_name,icon FROM object_tools WHERE icon IS NOT NULL"
                                          : L"SELECT tool_id,tool_name,icon FROM object_tools WHERE icon IS NOT NULL AND icon<>''");
   if (tools == nullptr)
      return g_ignoreErrors;
   IconStatements statements = {
       PrepareForStep(L"INSERT INTO images (guid,name,category,mimetype,protected,image_data) VALUES (?,?,'Object Tools',?,0,?)", false),
       PrepareForStep(L"UPDATE object_tools SET icon_guid=? WHERE tool_id=?", false),
       PrepareForStep(L"SELECT guid FROM images WHERE name=? AND category='Object Tools'", false)};
   bool success = g_ignoreErrors;
   if ((statements.insert != nullptr) && (statements.update != nullptr) && (statements.nameInUse != nullptr))
   {
      success = true;
      int count = DBGetNumRows(tools);
      for (int row = 0; (row < count) && success; row++)
      {
         IconMove move = MoveIcon(statements, tools, row);
         success = (move != IconMove::Stop);
         *allMoved = *allMoved && (move == IconMove::Moved);
      }
   }
   for (db_statement_t *statement : {statements.insert, statements.update, statements.nameInUse})
   {
      if (statement != nullptr)
         DBFreeStatement(statement);
   }
   DBFreeResult(tools);
   return success;
}

// A failed move under -X keeps the old column, so that no icon is lost.
bool ReplaceIconColumn(bool allMoved)
{
   if (!allMoved)
   {
      WriteToTerminalEx(L"WARNING: not every object tool icon could be moved to the image library; column \"icon\" of "
                        L"object_tools is kept and the image references stay in \"icon_guid\"\n");
      return true;
   }
   return RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"object_tools", L"icon"); }) &&
          RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"object_tools", L"icon_guid", L"icon"); });
}
} // namespace

bool IsImageGuidText(const wchar_t *text)
{
   if (wcslen(text) != 36)
      return false;
   for (int i = 0; i < 36; i++)
   {
      bool hyphenPlace = (i == 8) || (i == 13) || (i == 18) || (i == 23);
      if (hyphenPlace ? (text[i] != L'-') : !iswxdigit(text[i]))
         return false;
   }
   return true;
}

const char *ImageMimeType(const uint8_t *data, size_t size)
{
   static const uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
   static const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
   if ((size >= sizeof(png)) && !memcmp(data, png, sizeof(png)))
      return "image/png";
   if ((size >= 6) && (!memcmp(data, "GIF87a", 6) || !memcmp(data, "GIF89a", 6)))
      return "image/gif";
   if ((size >= sizeof(jpeg)) && !memcmp(data, jpeg, sizeof(jpeg)))
      return "image/jpeg";
   if ((size >= 2) && !memcmp(data, "BM", 2))
      return "image/bmp";
   if ((size >= 1) && (data[0] == '<'))
      return "image/svg+xml";
   return "image/png";
}

String ToolNameWithoutMnemonics(const wchar_t *name)
{
   StringBuffer cleaned;
   for (const wchar_t *c = name; *c != 0; c++)
   {
      if (*c != L'&')
         cleaned.append(*c);
      else if (*(c + 1) == L'&')
         cleaned.append(*(++c));
   }
   return String(cleaned);
}

bool UpgradeFrom62_12To62_13()
{
   return RunStepQuery(L"ALTER TABLE images ADD image_data $SQL:BLOB") && LoadImageData() && RecordStepMinor(13);
}

bool UpgradeFrom62_13To62_14()
{
   return RunStepBatch(L"ALTER TABLE network_maps ADD canvas_type integer\n"
                       L"UPDATE network_maps SET canvas_type=0\n"
                       L"ALTER TABLE network_maps ADD initial_view_mode integer\n"
                       L"UPDATE network_maps SET initial_view_mode=0\n") &&
          SetStepNotNull(L"network_maps", L"canvas_type") && SetStepNotNull(L"network_maps", L"initial_view_mode") && RecordStepMinor(14);
}

bool UpgradeFrom62_14To62_15()
{
   bool allMoved = true;
   return RunStepQuery(L"ALTER TABLE object_tools ADD icon_guid varchar(36)") && MoveIcons(&allMoved) && ReplaceIconColumn(allMoved) &&
          RecordStepMinor(15);
}

bool UpgradeFrom62_15To62_16()
{
   if (DBMgrMetaDataReadInt32(L"BooleanAggregationMode", 0) == 0)
   {
      if (!RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"items", L"aggregation_mode"); }) ||
          !RunStepBatch(L"ALTER TABLE items ADD aggregation_disabled char(1)\nUPDATE items SET aggregation_disabled='0'\n") ||
          !SetStepNotNull(L"items", L"aggregation_disabled"))
         return false;
   }
   return RunStepQuery(L"DELETE FROM metadata WHERE var_name='BooleanAggregationMode'") && RecordStepMinor(16);
}
