// The creation script builder: each fragment walked as the manager's splitter will cut it, type
// macros expanded outside quotes, and what the splitter would cut wrongly refused with its line.
#include "creation-script.h"
#include <ovdb.h>
#include <ovdbmgr.h>
#include <ovunicode.h>
#include <cctype>
#include <cstring>
#include <regex>
#include <strings.h>

namespace
{

// Turns schema fragments into one dialect's script in a single pass over each fragment.
// BuildCreationScript picks the Dialect row and gives each fragment its own FragmentScanner, whose
// run loop copies characters into m_statement and lets scanOutsideQuote act on quotes, macros,
// terminators and routine bodies. endStatement is the one place that appends to the caller's
// script, after its checks on the collected text. A scanner's refusals go through refuse, whose
// false travels up unchanged and stops the build.
struct Dialect
{
   const char *type;
   int syntax;
   const char *syntaxName; // as DBGetSyntax reads it from metadata "Syntax"
};

// One row serves both lookups: type name to syntax code in CreationScriptSyntax, and code to row
// in FindDialect.
const Dialect s_dialects[] = {{"sqlite", DB_SYNTAX_SQLITE, "SQLITE"}, {"pgsql", DB_SYNTAX_PGSQL, "PGSQL"}};

struct TypeMacro
{
   const char *name;
   SQLTypeIndex type;
};

const TypeMacro s_typeMacros[] = {
    {"TEXT", SQL_TYPE_TEXT}, {"TXT4K", SQL_TYPE_TEXT4K}, {"INT64", SQL_TYPE_INT64}, {"BLOB", SQL_TYPE_BLOB}, {"DOUBLE", SQL_TYPE_DOUBLE}};

// The openings after which the manager's splitter treats ";" as part of a routine body.
const char *const s_routineOpenings[] = {"CREATE FUNCTION", "CREATE OR REPLACE FUNCTION", "CREATE PROCEDURE",
                                         "CREATE OR REPLACE PROCEDURE"};

// A trigger body is not a routine body to the splitter, so its first ";" ends it.
const std::regex s_triggerWithBody(R"(^CREATE\s+(OR\s+REPLACE\s+)?((TEMP|TEMPORARY|CONSTRAINT)\s+)?TRIGGER\b[\s\S]*\bBEGIN\b)",
                                   std::regex::icase);

// The result points into the static table, so nobody frees it; null means that no script can be
// made for the syntax.
const Dialect *FindDialect(int syntax)
{
   for (const Dialect &d : s_dialects)
      if (d.syntax == syntax)
         return &d;
   return nullptr;
}

std::string Trimmed(const std::string &text)
{
   size_t first = text.find_first_not_of(" \t\r\n");
   // Blank text has to leave here: substr throws when it starts at npos. endStatement reads the
   // empty result as an empty statement.
   if (first == std::string::npos)
      return std::string();
   size_t last = text.find_last_not_of(" \t\r\n");
   return text.substr(first, last - first + 1);
}

// A line feed is no blank here, as the two line checks stop at it. A carriage return is one, so ";
// \r\n" still counts as the end of its line.
bool IsBlank(char c)
{
   return c == ' ' || c == '\t' || c == '\r';
}

// Rows a fragment seeds, apart from the schema version rows an export file
// must hold to be checked against its source.
bool IsSeedRow(const std::string &statement)
{
   static const std::regex insert(R"(^INSERT\s)", std::regex::icase);
   // The literal has no closing quote in the pattern, so every name that begins with SchemaVersion
   // is kept, not just that exact one. The name must be the first value of the row.
   static const std::regex versionRow(R"(^INSERT\s+INTO\s+metadata\s*\([^)]*\)\s*VALUES\s*\(\s*'SchemaVersion)", std::regex::icase);
   return std::regex_search(statement, insert) && !std::regex_search(statement, versionRow);
}

// Walks one fragment the way the manager's splitter walks a script (quotes,
// routine bodies, END and "/"), so a statement found here is exactly the
// statement the manager will run.
class FragmentScanner
{
 public:
   FragmentScanner(const SchemaFragment &fragment, const Dialect &dialect, std::string *script, ScriptContent content)
       : m_fragment(fragment), m_text(fragment.text), m_dialect(dialect), m_script(script), m_content(content)
   {
   }

   bool run(std::string *error);

 private:
   // The fragment, dialect and script are held by reference or pointer, so they must outlive the
   // scanner.
   const SchemaFragment &m_fragment;
   const std::string &m_text;
   const Dialect &m_dialect;
   std::string *m_script;
   ScriptContent m_content;
   std::string *m_error = nullptr;
   size_t m_pos = 0;
   int m_line = 1;
   std::string m_statement;
   bool m_statementStarted = false;
   int m_statementLine = 1;
   bool m_inQuote = false;
   int m_quoteLine = 0;
   bool m_inBody = false;
   // Set by END and cleared by the "/" line. Until then each ";" is ordinary text, including the
   // one in "END;".
   bool m_endSeen = false;
   int m_bodyLine = 0;

   bool refuse(int line, const std::string &reason);
   bool startsWithAnyCase(const char *word) const;
   void takeCharacter();
   void skipRestOfLine();
   bool scanOutsideQuote();
   bool expandMacro();
   bool onlyBlanksUntilLineEnd(size_t from) const;
   bool onlyBlanksSinceLineStart(size_t to) const;
   bool endStatement(const char *terminator);
   bool finish();
};

// Returns false in every case, so a caller can report and give up in one return statement.
bool FragmentScanner::refuse(int line, const std::string &reason)
{
   *m_error = m_fragment.name + ":" + std::to_string(line) + ": " + reason;
   return false;
}

// The length is compared first, so a word longer than the rest of the text is no match. The
// subtraction relies on m_pos never being past the end.
bool FragmentScanner::startsWithAnyCase(const char *word) const
{
   size_t length = strlen(word);
   return m_text.size() - m_pos >= length && strncasecmp(m_text.c_str() + m_pos, word, length) == 0;
}

// Copies one character and keeps m_line in step with it. Code that moves m_pos by other means must
// count line feeds itself or, like expandMacro, pass over none.
void FragmentScanner::takeCharacter()
{
   if (m_text[m_pos] == '\n')
      m_line++;
   m_statement += m_text[m_pos++];
}

// Fragments always end with a line feed, so every line has one.
void FragmentScanner::skipRestOfLine()
{
   // m_pos still stands on the ";" or "/" here. endStatement has already written the terminator,
   // so copying on from this point would put that character into the next statement.
   m_pos = m_text.find('\n', m_pos) + 1;
   m_line++;
}

bool FragmentScanner::onlyBlanksUntilLineEnd(size_t from) const
{
   for (size_t i = from; i < m_text.size() && m_text[i] != '\n'; i++)
      if (!IsBlank(m_text[i]))
         return false;
   return true;
}

bool FragmentScanner::onlyBlanksSinceLineStart(size_t to) const
{
   for (size_t i = to; i > 0 && m_text[i - 1] != '\n'; i--)
      if (!IsBlank(m_text[i - 1]))
         return false;
   return true;
}

bool FragmentScanner::expandMacro()
{
   size_t nameStart = m_pos + strlen("$SQL:");
   size_t nameEnd = nameStart;
   // The name takes every letter, digit and underscore that follows, so "$SQL:TEXTX" is looked up
   // as TEXTX and refused, not read as TEXT followed by an X.
   while (nameEnd < m_text.size() && (isalnum(static_cast<unsigned char>(m_text[nameEnd])) || m_text[nameEnd] == '_'))
      nameEnd++;
   std::string name = m_text.substr(nameStart, nameEnd - nameStart);
   m_pos = nameEnd;
   if (name == "SYNTAX")
   {
      m_statement += std::string("'") + m_dialect.syntaxName + "'";
      return true;
   }
   if (name == "KEY_ORDER")
   {
      char *clause = UTF8StringFromWideString(DBKeyOrderClause(m_dialect.syntax));
      m_statement += clause;
      MemFree(clause);
      return true;
   }
   for (const TypeMacro &macro : s_typeMacros)
   {
      if (name == macro.name)
      {
         char *typeName = UTF8StringFromWideString(GetSQLTypeNameForSyntax(macro.type, m_dialect.syntax));
         m_statement += typeName;
         MemFree(typeName);
         return true;
      }
   }
   return refuse(m_line, "unknown macro \"$SQL:" + name + "\"");
}

bool FragmentScanner::endStatement(const char *terminator)
{
   std::string statement = Trimmed(m_statement);
   if (statement.empty())
      return refuse(m_line, "empty statement");
   // The text ends just before the ";" that led here. For a trigger "BEGIN UPDATE t SET a=1; END;"
   // it already holds BEGIN but only part of the body, which is what the pattern detects.
   if (std::regex_search(statement, s_triggerWithBody))
      return refuse(m_statementLine, "trigger bodies are cut at their first \";\" by the statement splitter");
   // With SchemaOnly a seed row goes through the same checks before it is dropped, so both kinds
   // of script refuse the same fragments.
   if ((m_content == ScriptContent::Full) || !IsSeedRow(statement))
   {
      *m_script += statement;
      *m_script += terminator;
   }
   m_statement.clear();
   m_statementStarted = false;
   m_inBody = false;
   m_endSeen = false;
   return true;
}

bool FragmentScanner::scanOutsideQuote()
{
   char c = m_text[m_pos];
   if (c == '\'')
   {
      m_inQuote = true;
      m_quoteLine = m_line;
      takeCharacter();
      return true;
   }
   if (startsWithAnyCase("--") || startsWithAnyCase("/*"))
      return refuse(m_line, "comments are not understood by the statement splitter");
   if (startsWithAnyCase("$SQL:"))
      return expandMacro();
   // A "/" has this meaning only after END; elsewhere, as in a division, it falls through and is
   // copied.
   if (m_endSeen && c == '/')
   {
      if (!onlyBlanksSinceLineStart(m_pos) || !onlyBlanksUntilLineEnd(m_pos + 1))
         return refuse(m_line, "the \"/\" that closes a routine body must stand alone on its line");
      if (!endStatement("\n/\n"))
         return false;
      skipRestOfLine();
      return true;
   }
   // In a routine body, or between END and its "/", the ";" fails this test and is copied as part
   // of the statement.
   if (c == ';' && !m_inBody && !m_endSeen)
   {
      if (!onlyBlanksUntilLineEnd(m_pos + 1))
         return refuse(m_line, "text after \";\" on the same line: each statement ends its line");
      if (!endStatement(";\n"))
         return false;
      skipRestOfLine();
      return true;
   }
   if (!m_inBody)
   {
      // Tried at each position outside a body. Once one matches, m_inBody keeps the later
      // characters of the same opening from being tested again.
      for (const char *opening : s_routineOpenings)
      {
         if (startsWithAnyCase(opening))
         {
            m_inBody = true;
            m_bodyLine = m_line;
         }
      }
   }
   else if (startsWithAnyCase("$$ LANGUAGE"))
   {
      // The body is over but the statement is not: in "$$ SELECT 1; $$ LANGUAGE sql;" the first
      // ";" was copied and the last one now ends the statement.
      m_inBody = false;
   }
   else if (startsWithAnyCase("END"))
   {
      m_inBody = false;
      m_endSeen = true;
   }
   takeCharacter();
   return true;
}

bool FragmentScanner::finish()
{
   // The particular reasons come before the general one: an open quote or body also leaves
   // m_statementStarted set, and would otherwise be reported as a missing ";".
   if (m_inQuote)
      return refuse(m_quoteLine, "quoted text is never closed");
   if (m_endSeen)
      return refuse(m_bodyLine, "a routine body containing END must be followed by a line holding only \"/\"");
   if (m_inBody)
      return refuse(m_bodyLine, "the routine body is never closed by \"$$ LANGUAGE\"");
   if (m_statementStarted)
      return refuse(m_statementLine, "the statement does not end with \";\"");
   return true;
}

bool FragmentScanner::run(std::string *error)
{
   m_error = error;
   if (m_text.empty())
      return refuse(1, "the fragment is empty");
   if (m_text.back() != '\n')
   {
      int lastLine = 1;
      for (char c : m_text)
         lastLine += (c == '\n') ? 1 : 0;
      return refuse(lastLine, "the last line has no line end");
   }
   while (m_pos < m_text.size())
   {
      // Line feeds and blanks before a statement do not start it, so a refusal names the line of
      // its first visible character.
      if (!m_statementStarted && !isspace(static_cast<unsigned char>(m_text[m_pos])))
      {
         m_statementStarted = true;
         m_statementLine = m_line;
      }
      if (m_inQuote)
      {
         // Quoted text is copied as it is, closing quote included. A doubled quote needs no case
         // of its own: in 'it''s' the second quote closes the literal and the third opens it again
         // at once.
         m_inQuote = (m_text[m_pos] != '\'');
         takeCharacter();
         continue;
      }
      if (!scanOutsideQuote())
         return false;
   }
   return finish();
}

} // namespace

int CreationScriptSyntax(const std::string &type)
{
   for (const Dialect &d : s_dialects)
      if (type == d.type)
         return d.syntax;
   return -1;
}

bool BuildCreationScript(const std::vector<SchemaFragment> &fragments, int syntax, std::string *script, std::string *error,
                         ScriptContent content)
{
   const Dialect *dialect = FindDialect(syntax);
   if (dialect == nullptr)
   {
      *error = "no creation script for database syntax " + std::to_string(syntax);
      return false;
   }
   for (const SchemaFragment &fragment : fragments)
   {
      // A new scanner for each fragment restarts the line count at 1 and keeps a statement from
      // running on into the next fragment.
      FragmentScanner scanner(fragment, *dialect, script, content);
      if (!scanner.run(error))
         return false;
   }
   return true;
}
