// POLL, RECOMMISSION and TRACE: commands on monitored nodes and objects.
// Objects are not part of this build, so every lookup finds nothing.
#include "console-commands.h"

#include <ovcore-nodes-poller-count.h>
#include <ovtext.h>

#include <cwchar>

static void StartManualPoll(uint32_t objectId, PollType, ServerConsole *console)
{
   console->printf(L"ERROR: data collection target with ID %d does not exist\n\n", static_cast<int>(objectId));
}

// A non-zero objectId is looked up among all objects, else the name among nodes.
static void RecommissionNode(uint32_t, const wchar_t *argument, ServerConsole *console)
{
   console->printf(L"ERROR: Object \"%ls\" does not exist\n\n", argument);
}

static void TraceNetworkPath(uint32_t sourceId, uint32_t, ServerConsole *console)
{
   console->printf(L"ERROR: Object with ID %d does not exist\n\n", static_cast<int>(sourceId));
}

// Matching order of the poll types; each may be cut to one letter.
static bool MatchPollType(const wchar_t *word, PollType *type)
{
   static const struct
   {
      const wchar_t *keyword;
      PollType type;
   } types[] = {
       {L"STATUS", PollType::STATUS},       {L"CONFIGURATION", PollType::CONFIGURATION},
       {L"DISCOVERY", PollType::DISCOVERY}, {L"INSTANCE", PollType::INSTANCE_DISCOVERY},
       {L"MAP", PollType::MAP_UPDATE},      {L"ROUTING-TABLE", PollType::ROUTING_TABLE},
       {L"TOPOLOGY", PollType::TOPOLOGY},
   };
   for (const auto &t : types)
   {
      if (IsCommand(t.keyword, word, 1))
      {
         *type = t.type;
         return true;
      }
   }
   return false;
}

int ConsolePoll(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t typeText[CONSOLE_WORD_SIZE], idText[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(arguments, typeText), idText);
   if (typeText[0] == 0)
   {
      console->write(L"Usage POLL [CONFIGURATION|DISCOVERY|STATUS|TOPOLOGY|INSTANCE|ROUTING-TABLE] <node>\n");
      return CONSOLE_CONTINUE;
   }
   PollType type;
   if (!MatchPollType(typeText, &type))
   {
      console->write(L"Usage POLL [CONFIGURATION|DISCOVERY|STATUS|TOPOLOGY|INSTANCE|ROUTING-TABLE] <object>\n");
      return CONSOLE_CONTINUE;
   }
   uint32_t objectId = ParseConsoleObjectId(idText);
   if (objectId == 0)
   {
      console->write(L"ERROR: Invalid or missing object ID\n\n");
      return CONSOLE_CONTINUE;
   }
   StartManualPoll(objectId, type, console);
   return CONSOLE_CONTINUE;
}

int ConsoleRecommission(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t argument[CONSOLE_WORD_SIZE];
   wcslcpy(argument, arguments, CONSOLE_WORD_SIZE);
   TrimW(argument);
   if (argument[0] == 0)
   {
      console->write(L"ERROR: Invalid or missing node ID or name\n\n");
      return CONSOLE_CONTINUE;
   }
   RecommissionNode(ParseConsoleObjectId(argument), argument, console);
   return CONSOLE_CONTINUE;
}

int ConsoleTrace(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t first[CONSOLE_WORD_SIZE], second[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(arguments, first), second);
   uint32_t sourceId = ParseConsoleObjectId(first);
   uint32_t destinationId = ParseConsoleObjectId(second);
   if (sourceId == 0 || destinationId == 0)
   {
      console->write(L"ERROR: Invalid or missing node id(s)\n\n");
      return CONSOLE_CONTINUE;
   }
   TraceNetworkPath(sourceId, destinationId, console);
   return CONSOLE_CONTINUE;
}
