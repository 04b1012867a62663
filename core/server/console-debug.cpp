// DEBUG: the logger's debug levels, default and per tag, and the database
// library's SQL query trace.
#include "console-commands.h"

#include <ovcmdline.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>

#include <algorithm>

// Shows and changes the debug levels held by the logger and the SQL trace switch held by the
// database library. ConsoleDebug splits the command line and picks one of three paths: no words
// prints the current levels, a first word of SQL goes to the trace switch, and otherwise the last
// word is parsed as a level for the default or for one tag. Nothing is cached here, so the listing
// and the trace report read the current values back from those libraries.
#define QUERY_TRACE_TAG L"db.query"

// Doubles as the lowest value ParseDebugLevel accepts, so a typed -1 means the same as the word
// DEFAULT.
static constexpr int LEVEL_DEFAULT = -1;
static constexpr int QUERY_TRACE_LEVEL = 9;

static const wchar_t *OnOff(bool on)
{
   return on ? L"ON" : L"OFF";
}

static void ShowDebugLevels(ServerConsole *console)
{
   console->write(L"Current debug levels:\n");
   console->printf(L"   DEFAULT              = %d\n", ovlog_get_debug_level());
   std::vector<DebugTagLevel> tags = ovlog_get_all_debug_tags();
   // The order ignores case and affects only this local list.
   std::sort(tags.begin(), tags.end(),
             [](const DebugTagLevel &a, const DebugTagLevel &b) { return ov_wcsicmp(a.tag.cstr(), b.tag.cstr()) < 0; });
   for (const DebugTagLevel &t : tags)
      console->printf(L"   %-20ls = %d\n", t.tag.cstr(), t.level);
   console->printf(L"   SQL query trace      = %ls\n", OnOff(DBIsQueryTraceEnabled()));
}

// The word SQL itself is args.get(0), so a mode is present only from two words up; without one the
// state is just printed. An invalid mode returns before anything is changed.
static void SetQueryTrace(const StringList &args, ServerConsole *console)
{
   if (args.size() > 1)
   {
      const wchar_t *mode = args.get(1);
      if (!ov_wcsicmp(mode, L"ON"))
      {
         DBEnableQueryTrace(true);
         // The library switch and the level of its log tag are changed as a pair, here and in the
         // OFF branch, so the tag does not stay raised once tracing is off.
         ovlog_set_debug_level_tag(QUERY_TRACE_TAG, QUERY_TRACE_LEVEL);
      }
      else if (!ov_wcsicmp(mode, L"OFF"))
      {
         DBEnableQueryTrace(false);
         ovlog_set_debug_level_tag(QUERY_TRACE_TAG, LEVEL_DEFAULT);
      }
      else
      {
         console->write(L"ERROR: Invalid SQL query trace mode (valid modes are ON and OFF)\n\n");
         return;
      }
   }
   console->printf(L"SQL query trace is %ls\n", OnOff(DBIsQueryTraceEnabled()));
}

// OFF is 0, an abbreviation of DEFAULT is -1, else a whole number -1..9.
static bool ParseDebugLevel(const wchar_t *text, int *level)
{
   if (!ov_wcsicmp(text, L"OFF"))
   {
      *level = 0;
      return true;
   }
   // Three letters are the minimum: "def" is taken as DEFAULT, while "de" falls through to the
   // number parser.
   if (IsCommand(L"DEFAULT", text, 3))
   {
      *level = LEVEL_DEFAULT;
      return true;
   }
   int64_t value;
   if (!ParseConsoleInteger(text, 0, LEVEL_DEFAULT, 9, &value))
      return false;
   *level = static_cast<int>(value);
   return true;
}

static void SetTagLevel(const wchar_t *tag, int level, ServerConsole *console)
{
   ovlog_set_debug_level_tag(tag, level);
   if (level == LEVEL_DEFAULT)
   {
      console->printf(L"Debug level for tag \"%ls\" set to default\n", tag);
      ovlog_write_tag(OVLOG_INFO, LOGGER_TAG, L"Debug level for tag \"%ls\" set to default", tag);
   }
   else
   {
      console->printf(L"Debug level for tag \"%ls\" set to %d\n", tag, level);
      ovlog_write_tag(OVLOG_INFO, LOGGER_TAG, L"Debug level for tag \"%ls\" set to %d", tag, level);
   }
}

static void SetDefaultLevel(int level, ServerConsole *console)
{
   // There is no further default behind the default level, so -1 is folded to 0: "debug default"
   // has the same effect as "debug off".
   if (level < 1)
      level = 0;
   ovlog_set_debug_level(level);
   if (level == 0)
      console->write(L"Debug mode turned off\n");
   else
      console->printf(L"Debug level set to %d\n", level);
   ovlog_write_tag(OVLOG_INFO, LOGGER_TAG, L"Default debug level set to %d", level);
}

int ConsoleDebug(const wchar_t *arguments, ServerConsole *console)
{
   StringList args = ParseCommandLine(arguments);
   if (args.isEmpty())
   {
      ShowDebugLevels(console);
      return CONSOLE_CONTINUE;
   }
   // Tested before any level is parsed, so "debug sql 5" is answered as an invalid trace mode and
   // does not set a level for a tag called sql.
   if (!ov_wcsicmp(args.get(0), L"SQL"))
   {
      SetQueryTrace(args, console);
      return CONSOLE_CONTINUE;
   }
   if (args.size() > 2)
      return CONSOLE_CONTINUE;

   int level;
   // The level is the last word in both forms: "debug 5" sets the default, "debug db.query 7" sets
   // one tag. A level that fails to parse leaves everything unchanged.
   if (!ParseDebugLevel(args.last(), &level))
   {
      console->write(L"ERROR: Invalid debug level\n\n");
      return CONSOLE_CONTINUE;
   }
   if (args.size() == 2)
      SetTagLevel(args.get(0), level, console);
   else
      SetDefaultLevel(level, console);
   return CONSOLE_CONTINUE;
}
