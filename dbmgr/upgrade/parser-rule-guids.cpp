// Every rule of a stored log parser definition gets a GUID of its own, so
// that the server can tell the rules apart; a rule that has one keeps it.
#include "major-60-routines.h"
#include "../dbmgr.h"
#include <ovdbmgr.h>
#include <ovsrv-xml-string-writer.h>
#include <ovterminal.h>

namespace
{
// The stored definition as UTF-8 (the caller frees it), null when there is none; false when the read fails.
bool ReadParserDefinition(const wchar_t *name, char **definition)
{
   *definition = nullptr;
   db_statement_t *select = DBPrepare(g_dbHandle, L"SELECT var_value FROM config_clob WHERE var_name=?", false);
   if (select == nullptr)
      return false;
   DBBind(select, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *rows = DBSelectPrepared(select);
   DBFreeStatement(select);
   if (rows == nullptr)
      return false;
   if (DBGetNumRows(rows) > 0)
      *definition = DBGetFieldUTF8(rows, 0, 0, nullptr, 0);
   DBFreeResult(rows);
   return true;
}

void AddMissingGuids(pugi::xml_document &document)
{
   pugi::xml_node rules = document.select_node("/parser/rules").node();
   for (pugi::xml_node rule = rules.first_child(); rule; rule = rule.next_sibling())
   {
      if ((rule.type() != pugi::node_element) || rule.attribute("guid"))
         continue;
      char *guid = GuidToString(uuid::generate()).getUTF8String();
      rule.append_attribute("guid").set_value(guid);
      MemFree(guid);
   }
}

bool WriteParserDefinition(const wchar_t *name, const String &definition)
{
   db_statement_t *update = DBPrepare(g_dbHandle, L"UPDATE config_clob SET var_value=? WHERE var_name=?", false);
   if (update == nullptr)
      return false;
   DBBind(update, 1, DB_SQLTYPE_TEXT, definition.cstr(), DB_BIND_STATIC);
   DBBind(update, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   bool success = SQLExecute(update);
   DBFreeStatement(update);
   return success;
}
} // namespace

bool AddParserRuleGuids(const wchar_t *name)
{
   char *definition;
   if (!ReadParserDefinition(name, &definition))
      return false;
   if (definition == nullptr)
      return true;
   pugi::xml_document document;
   bool parsed = document.load_buffer(definition, strlen(definition), pugi::parse_default, pugi::encoding_auto);
   MemFree(definition);
   if (!parsed)
   {
      WriteToTerminalEx(L"Failed to load XML. Ignore \"%ls\" log parsed\n", name);
      return true;
   }
   AddMissingGuids(document);
   xml_string_writer writer;
   document.print(writer, "\t", pugi::format_indent, pugi::encoding_auto, 0);
   return WriteParserDefinition(name, writer.wideText());
}
