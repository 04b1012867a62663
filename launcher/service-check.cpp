// The service check: the unit's ExecStart must carry the daemon option, and " -d" is added when
// it does not, leaving every other setting of the unit as it was.
#include "service-manager.h"

#include <ovterminal.h>

static const char EXEC_START[] = "ExecStart=";

// Whether a word after the program begins with "-d" (the daemon option or
// one that starts alike, such as "-debug"). Quotes group words, so "-d"
// inside a quoted configuration path does not count.
static bool HasDaemonOption(const std::string &commandLine)
{
   enum State
   {
      PROGRAM,
      PROGRAM_QUOTED,
      BETWEEN_WORDS,
      QUOTED_WORD,
      WORD,
      QUOTED_IN_WORD
   };
   State state = PROGRAM;
   for (size_t i = 0; i < commandLine.size(); i++)
   {
      char c = commandLine[i];
      switch (state)
      {
      case PROGRAM:
         state = (c == '"') ? PROGRAM_QUOTED : (c == ' ') ? BETWEEN_WORDS : PROGRAM;
         break;
      case PROGRAM_QUOTED:
         if (c == '"')
            state = PROGRAM;
         break;
      case BETWEEN_WORDS:
         if (c == '-' && i + 1 < commandLine.size() && commandLine[i + 1] == 'd')
            return true;
         if (c == '"')
            state = QUOTED_WORD;
         else if (c != ' ')
            state = WORD;
         break;
      case QUOTED_WORD:
         if (c == '"')
            state = BETWEEN_WORDS;
         break;
      case WORD:
         state = (c == '"') ? QUOTED_IN_WORD : (c == ' ') ? BETWEEN_WORDS : WORD;
         break;
      case QUOTED_IN_WORD:
         if (c == '"')
            state = WORD;
         break;
      }
   }
   return false;
}

// Position and length of the command line on the unit's ExecStart line.
static bool FindExecStart(const std::string &unit, size_t *start, size_t *length)
{
   size_t lineStart = 0;
   while (lineStart < unit.size())
   {
      size_t lineEnd = unit.find('\n', lineStart);
      if (lineEnd == std::string::npos)
         lineEnd = unit.size();
      size_t first = unit.find_first_not_of(" \t", lineStart);
      if (first < lineEnd && unit.compare(first, sizeof(EXEC_START) - 1, EXEC_START) == 0)
      {
         *start = first + sizeof(EXEC_START) - 1;
         *length = lineEnd - *start;
         return true;
      }
      lineStart = lineEnd + 1;
   }
   return false;
}

// The unit keeps every other setting; only " -d" joins its command line.
void CheckServiceConfiguration()
{
   if (!ConnectToServiceManager())
      return;

   std::string unit, failure;
   if (!ReadServiceUnit(&unit, &failure))
   {
      WriteToTerminalEx(L"ERROR: Cannot open service named '" SERVICE_NAME L"' (%s)\n", failure.c_str());
      return;
   }
   size_t start, length;
   if (!FindExecStart(unit, &start, &length))
   {
      WriteToTerminal(L"ERROR: Cannot query configuration for service '" SERVICE_NAME L"' (no ExecStart setting)\n");
      return;
   }

   if (HasDaemonOption(unit.substr(start, length)))
   {
      WriteToTerminal(L"INFO: Service configuration is valid\n");
      return;
   }

   size_t end = start + length;
   while (end > start && (unit[end - 1] == '\r' || unit[end - 1] == ' '))
      end--;
   unit.insert(end, " -d");
   StringList reload;
   reload.add(L"daemon-reload");
   if (WriteServiceUnit(unit, &failure) && RunSystemctl(reload, &failure))
      WriteToTerminal(L"INFO: Service configuration successfully updated\n");
   else
      WriteToTerminalEx(L"ERROR: Cannot update configuration for service '" SERVICE_NAME L"' (%s)\n", failure.c_str());
}
