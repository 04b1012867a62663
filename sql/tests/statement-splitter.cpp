/*
 * Cuts a script into statements by running a small state machine over its characters.
 * SplitLikeBatchRunner asks FindTerminator for the end of each statement in turn, copies the text
 * before it and resumes behind it. FindTerminator also edits the script in place, so the copy has
 * to be taken after the search, and the script comes by value to spare the caller's string.
 */
#include "statement-splitter.h"
#include <cstring>
#include <strings.h>

static bool StartsWithAnyCase(const std::string &text, size_t pos, const char *word)
{
   size_t length = strlen(word);
   // pos must not exceed the size, or the unsigned difference wraps.
   return text.size() - pos >= length && strncasecmp(text.c_str() + pos, word, length) == 0;
}

static bool OpensRoutine(const std::string &text, size_t pos)
{
   for (const char *opening : {"CREATE FUNCTION", "CREATE OR REPLACE FUNCTION", "CREATE PROCEDURE", "CREATE OR REPLACE PROCEDURE"})
      if (StartsWithAnyCase(text, pos, opening))
         return true;
   return false;
}

// Index of the terminator of the statement that starts at start, or npos.
static size_t FindTerminator(std::string &script, size_t start)
{
   bool inQuote = false, inBody = false, endSeen = false;
   for (size_t i = start; i < script.size(); i++)
   {
      char c = script[i];
      if (inQuote)
      {
         // A doubled quote inside a literal closes it and opens it again at once, so 'it''s' needs
         // no case of its own.
         inQuote = (c != '\'');
         continue;
      }
      if (c == '\'')
      {
         inQuote = true;
         continue;
      }
      // After a routine's END the ";" no longer ends anything: in "END; /" the statement runs up
      // to the slash.
      if ((c == ';' && !inBody && !endSeen) || (c == '/' && endSeen))
         return i;
      if ((c == 'c' || c == 'C') && OpensRoutine(script, i))
         inBody = true;
      if (c == '\n' || c == '\r')
         script[i] = ' ';
      else if (inBody && StartsWithAnyCase(script, i, "$$ LANGUAGE"))
         inBody = false;
      else if (inBody && StartsWithAnyCase(script, i, "END"))
      {
         inBody = false;
         endSeen = true;
      }
   }
   return std::string::npos;
}

std::vector<std::string> SplitLikeBatchRunner(std::string script)
{
   std::vector<std::string> statements;
   size_t start = 0;
   while (start < script.size())
   {
      size_t terminator = FindTerminator(script, start);
      size_t end = (terminator == std::string::npos) ? script.size() : terminator;
      std::string statement = script.substr(start, end - start);
      if (statement.find_first_not_of(" \t\r\n") != std::string::npos)
         statements.push_back(statement);
      if (terminator == std::string::npos)
         break;
      start = terminator + 1;
      if (start < script.size() && (script[start] == '\n' || script[start] == '\r'))
         start++;
   }
   return statements;
}
