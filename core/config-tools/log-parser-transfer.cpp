// Log parser rules and macros in and out of a configuration document.
#include "ovcore-dc-services-import-log.h"
#include "ovcore-config-tools-export.h"
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-config-tools-log-parsers.h"
#include "ovcore-kernel-configvars.h"

#include <ovcp.h>
#include <ovstring.h>
#include <ovunicode.h>
#include <ovuuid.h>

#include <jansson.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Copies chosen log parser rules, with the macros their match text refers to, from a stored XML
// parser into a JSON section, and merges such a section back. Both directions start from the text
// StoredParserText reads from a configuration variable; the three short export functions differ
// just in the variable they name. Export also writes the order of the stored rules, which import
// uses to place a new rule among those already there. Import edits an in-memory document, macros
// first and then rules, and stores it with one write at the end, so an early return leaves the
// stored parser as it was.
const wchar_t *const LABEL = L"ImportLogParser()";
const char *const EMPTY_PARSER = "<parser></parser>";

// A missing variable yields an empty parser element, so an import can start from nothing, while
// exists lets the export tell that case from a stored parser.
std::string StoredParserText(const wchar_t *variable, bool *exists)
{
   char *text = ConfigReadCLOBUTF8(variable, nullptr);
   *exists = (text != nullptr);
   std::string result = (text != nullptr) ? text : EMPTY_PARSER;
   MemFree(text);
   return result;
}

String WideText(const std::string &utf8)
{
   StringBuffer text;
   text.appendUtf8String(utf8.c_str(), utf8.size());
   return String(text);
}

// Macro references are "@{name}" (a reference left open runs to the end of
// the text); a backslash before the at sign makes it literal. Names are
// kept whole whatever their length.
void CollectMacroReferences(const char *text, std::vector<std::string> *names)
{
   // In "@{a} \@{b} @{c" this collects a and c: the first is closed, the second is escaped, and
   // the third has no closing brace, so the rest of the text is its name. Repeated references are
   // added again, which the export tolerates because it stores macros by name.
   for (const char *p = text; *p != 0; p++)
   {
      if ((p[0] != '@') || (p[1] != '{') || ((p > text) && (p[-1] == '\\')))
         continue;
      const char *start = p + 2;
      const char *end = strchr(start, '}');
      if (end == nullptr)
      {
         names->emplace_back(start);
         return;
      }
      names->emplace_back(start, end - start);
      p = end;
   }
}

// Looks up the requested GUIDs, one message field each from namesBase on, and skips those with no
// stored rule. The caller owns the returned array, and macroNames is filled as a side effect.
json_t *SelectedRules(const OVCPMessage &request, uint32_t count, uint32_t namesBase, const pugi::xml_node &rules,
                      std::vector<std::string> *macroNames)
{
   json_t *array = json_array();
   for (uint32_t i = 0; i < count; i++)
   {
      char guid[64];
      request.getFieldAsGUID(namesBase + i).toStringA(guid);
      pugi::xml_node rule = rules.find_child_by_attribute("guid", guid);
      if (!rule)
         continue;
      xml_string_writer writer;
      // Raw format adds no indentation or line breaks, so the content is the bare rule element,
      // which ImportRule can parse again as a small document.
      rule.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
      json_t *record = json_object();
      json_object_set_new(record, "guid", json_string(guid));
      json_object_set_new(record, "content", json_string(writer.text.c_str()));
      json_array_append_new(array, record);
      CollectMacroReferences(rule.child("match").text().get(), macroNames);
   }
   return array;
}

// Rules that were not selected are listed too, since a neighbour helps to place an exported rule
// even when it is not exported itself.
json_t *RuleOrder(const pugi::xml_node &rules)
{
   json_t *order = json_array();
   for (pugi::xml_node child = rules.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element)
         json_array_append_new(order, json_string(child.attribute("guid").value()));
   return order;
}

// Where a new rule goes: after its nearest earlier neighbour of the
// exporting server's order that is here, else before the nearest later one;
// -1 appends it.
int InsertionPosition(const pugi::xml_node &rules, json_t *order, const char *guid)
{
   if (!json_is_array(order))
      return -1;
   ssize_t count = json_array_size(order);
   ssize_t j = -1;
   for (ssize_t i = 0; (i < count) && (j < 0); i++)
   {
      const char *entry = json_string_value(json_array_get(order, i));
      if ((entry != nullptr) && !strcmp(entry, guid))
         j = i;
   }
   if (j < 0)
      return -1;
   auto neighbour = [order](ssize_t k) { return json_string_value(json_array_get(order, k)); };
   // The direct neighbours are tried first, earlier then later, and after them the farther ones,
   // again the earlier side first. With order A,B,C,D and local rules A,X,D, placing C finds no B,
   // then finds D at index 2, so the result is 2 and C goes between X and D, although A is also
   // present.
   int position = -1;
   if ((j > 0) && (neighbour(j - 1) != nullptr))
      position = FindParserRuleIndex(rules, neighbour(j - 1), 1);
   if ((position == -1) && (j + 1 < count) && (neighbour(j + 1) != nullptr))
      position = FindParserRuleIndex(rules, neighbour(j + 1), 0);
   for (ssize_t k = j - 2; (position == -1) && (k >= 0); k--)
      if (neighbour(k) != nullptr)
         position = FindParserRuleIndex(rules, neighbour(k), 1);
   for (ssize_t k = j + 2; (position == -1) && (k < count); k++)
      if (neighbour(k) != nullptr)
         position = FindParserRuleIndex(rules, neighbour(k), 0);
   return position;
}

// Counts just the rule elements, as FindParserRuleIndex does, so the two agree on what a position
// means. A negative position or one past the last rule gives an empty node, which ImportRule turns
// into an append.
pugi::xml_node RuleAt(const pugi::xml_node &rules, int position)
{
   if (position < 0)
      return pugi::xml_node();
   int index = 0;
   for (pugi::xml_node rule = rules.child("rule"); rule; rule = rule.next_sibling("rule"))
      if (index++ == position)
         return rule;
   return pugi::xml_node();
}

uint32_t RuleUpdateFlag(const wchar_t *variable)
{
   if (!wcscasecmp(variable, L"SyslogParser"))
      return IMPORT_UPDATE_SYSLOG_RULES;
   if (!wcscasecmp(variable, L"WindowsEventParser"))
      return IMPORT_UPDATE_WINLOG_RULES;
   if (!wcscasecmp(variable, L"OpenTelemetryLogParser"))
      return IMPORT_UPDATE_OTEL_RULES;
   return 0;
}

void Log(const ImportLogWriter &log, int type, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   va_end(args);
   log(type, LABEL, text.cstr());
}

void ImportMacros(pugi::xml_node macros, json_t *section, uint32_t flags, const ImportLogWriter &log,
                  const wchar_t *displayName)
{
   const char *name;
   json_t *value;
   json_object_foreach(section, name, value)
   {
      if (!json_is_string(value))
         continue;
      String wideName = WideText(name);
      pugi::xml_node macro = macros.find_child_by_attribute("macro", "name", name);
      if (macro && !(flags & IMPORT_UPDATE_PARSER_MACROS))
      {
         Log(log, IMPORT_LOG_INFO, L"Existing %ls parser macro '%ls' skipped", displayName, wideName.cstr());
         continue;
      }
      bool added = !macro;
      if (added)
      {
         macro = macros.append_child("macro");
         macro.append_attribute("name") = name;
      }
      macro.text().set(json_string_value(value));
      Log(log, IMPORT_LOG_INFO, added ? L"Adding new %ls parser macro '%ls'" : L"Updating existing %ls parser macro '%ls'",
          displayName, wideName.cstr());
   }
}

// Empties the node and refills it in place, so the rule keeps its position among its siblings. The
// attributes are replaced as well, so guid too comes from the source.
void ReplaceRuleContent(pugi::xml_node rule, const pugi::xml_node &source)
{
   while (rule.first_child())
      rule.remove_child(rule.first_child());
   while (rule.first_attribute())
      rule.remove_attribute(rule.first_attribute());
   for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute())
      rule.append_copy(a);
   for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling())
      rule.append_copy(child);
}

void ImportRule(pugi::xml_node rules, json_t *record, json_t *order, uint32_t updateFlag, const ImportLogWriter &log,
                const wchar_t *displayName)
{
   const char *guid = json_string_value(json_object_get(record, "guid"));
   const char *content = json_string_value(json_object_get(record, "content"));
   // A record without a string guid or content is dropped without a log entry; json_string_value
   // gives null for a missing member or one of another type.
   if ((guid == nullptr) || (content == nullptr))
      return;
   String wideGuid = WideText(guid);
   pugi::xml_document fragment;
   bool parsed = fragment.load_string(content) && fragment.first_child();
   pugi::xml_node existing = rules.find_child_by_attribute("rule", "guid", guid);
   if (existing)
   {
      if (updateFlag == 0)
      {
         Log(log, IMPORT_LOG_INFO, L"Existing %ls parser rule with GUID %ls skipped", displayName, wideGuid.cstr());
         return;
      }
      Log(log, IMPORT_LOG_INFO, L"Updating existing %ls parser rule with GUID %ls", displayName, wideGuid.cstr());
      if (parsed)
         ReplaceRuleContent(existing, fragment.first_child());
      return;
   }
   Log(log, IMPORT_LOG_INFO, L"Adding new %ls parser rule with GUID %ls", displayName, wideGuid.cstr());
   int position = InsertionPosition(rules, order, guid);
   if (!parsed)
   {
      Log(log, IMPORT_LOG_ERROR, L"Failed to parse/insert %ls parser rule with GUID %ls", displayName, wideGuid.cstr());
      return;
   }
   // The position was computed against the current rules, so it must be used before they change.
   // With rules A,D and position 1, the new rule goes in front of D; position 2 finds nothing and
   // appends. Once inserted, the rule can serve as a neighbour for later records.
   pugi::xml_node before = RuleAt(rules, position);
   if (before)
      rules.insert_copy_before(fragment.first_child(), before);
   else
      rules.append_copy(fragment.first_child());
}

pugi::xml_node ChildOrNew(pugi::xml_node parent, const char *name)
{
   pugi::xml_node child = parent.child(name);
   return child ? child : parent.append_child(name);
}
} // namespace

// The offset is added only on a match, so -1 keeps meaning not found. A rule at index 2 gives 2
// with offset 0, to insert before it, and 3 with offset 1, to insert after it.
int FindParserRuleIndex(const pugi::xml_node &rules, const char *guid, int offset)
{
   int index = 0;
   for (pugi::xml_node child = rules.first_child(); child; child = child.next_sibling())
   {
      if (strcmp(child.name(), "rule") != 0)
         continue;
      if (!strcmp(child.attribute("guid").value(), guid))
         return index + offset;
      index++;
   }
   return -1;
}

void ExportLogParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *section,
                          const wchar_t *variable)
{
   uint32_t count = ReadListCount(request, countField);
   bool exists;
   std::string text = StoredParserText(variable, &exists);
   pugi::xml_document document;
   if ((count == 0) || !exists || !document.load_string(text.c_str()))
   {
      json_object_set_new(section, "rules", json_array());
      json_object_set_new(section, "order", json_array());
      return;
   }
   pugi::xml_node rules = document.select_node("/parser/rules").node();
   if (!rules)
      return;
   std::vector<std::string> macroNames;
   // Must run before the macro step below, because it collects the names that step looks up. The
   // section takes over the returned array.
   json_object_set_new(section, "rules", SelectedRules(request, count, namesBase, rules, &macroNames));
   pugi::xml_node macros = document.select_node("/parser/macros").node();
   if (!macroNames.empty() && macros)
   {
      json_t *values = json_object();
      for (const std::string &name : macroNames)
      {
         pugi::xml_node macro = macros.find_child_by_attribute("macro", "name", name.c_str());
         if (macro)
            json_object_set_new(values, name.c_str(), json_string(macro.text().get()));
      }
      json_object_set_new(section, "macros", values);
   }
   json_object_set_new(section, "order", RuleOrder(rules));
}

void ExportSyslogParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *section)
{
   ExportLogParserRules(request, countField, namesBase, section, L"SyslogParser");
}

void ExportWindowsEventParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *section)
{
   ExportLogParserRules(request, countField, namesBase, section, L"WindowsEventParser");
}

void ExportOpenTelemetryLogParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *section)
{
   ExportLogParserRules(request, countField, namesBase, section, L"OpenTelemetryLogParser");
}

void ImportLogParser(json_t *section, uint32_t flags, const ImportLogWriter &log, const wchar_t *displayName,
                     const wchar_t *variable)
{
   json_t *rulesArray = json_object_get(section, "rules");
   json_t *macrosObject = json_object_get(section, "macros");
   // A section with macros alone is still imported: the rules loop below runs zero times when
   // rulesArray is missing or not an array.
   if (!json_is_array(rulesArray) && !json_is_object(macrosObject))
      return;
   Log(log, IMPORT_LOG_INFO, L"Importing %ls parser rules", displayName);

   bool exists;
   std::string text = StoredParserText(variable, &exists);
   pugi::xml_document document;
   if (!document.load_string(text.c_str()))
   {
      // Merging into an empty parser would throw away the stored rules.
      Log(log, IMPORT_LOG_ERROR, L"Stored %ls parser rules cannot be parsed - section not imported", displayName);
      return;
   }
   // The export selects its nodes under a parser root, so a stored document with another root is
   // replaced by an empty parser before merging.
   if (strcmp(document.first_child().name(), "parser") != 0)
   {
      document.reset();
      document.append_child("parser");
   }
   // These handles point into the document, so they are taken after the possible reset, which
   // would invalidate earlier ones. Edits made through them show up in the final print.
   pugi::xml_node parser = document.first_child();
   pugi::xml_node macros = ChildOrNew(parser, "macros");
   pugi::xml_node rules = ChildOrNew(parser, "rules");

   if (json_is_object(macrosObject))
      ImportMacros(macros, macrosObject, flags, log, displayName);
   // Masking keeps the one bit that matters for this variable: importing SyslogParser with just
   // the Windows event bit set gives 0, and existing syslog rules are skipped. A variable
   // RuleUpdateFlag does not know also gives 0.
   uint32_t updateFlag = RuleUpdateFlag(variable) & flags;
   json_t *order = json_object_get(section, "order");
   size_t i;
   json_t *record;
   json_array_foreach(rulesArray, i, record)
   {
      if (json_is_object(record))
         ImportRule(rules, record, order, updateFlag, log, displayName);
   }

   xml_string_writer writer;
   document.print(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
   if (!ConfigWriteCLOB(variable, writer.wideText().cstr(), true))
   {
      Log(log, IMPORT_LOG_ERROR, L"%ls parser rules cannot be stored", displayName);
      return;
   }
   Log(log, IMPORT_LOG_INFO, L"%ls parser rules import completed", displayName);
}
