// EXIT, KILL and NOTIFY: the console's own session and the client sessions.
#include "console-commands.h"

#include "ovcore-sessions.h"

#include <ovtext.h>

int ConsoleExit(const wchar_t *, ServerConsole *console)
{
   if (!console->isRemote())
   {
      console->write(L"Cannot exit from local server console\n");
      return CONSOLE_CONTINUE;
   }
   console->write(L"Closing session...\n");
   return CONSOLE_CLOSE_SESSION;
}

int ConsoleKill(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   if (word[0] == 0)
   {
      console->write(L"Session ID missing\n");
      return CONSOLE_CONTINUE;
   }
   int64_t session;
   if (ParseConsoleInteger(word, 10, 0, INT32_MAX, &session) && KillClientSession(static_cast<session_id_t>(session)))
      console->write(L"Session killed\n");
   else
      console->write(L"Invalid session ID\n");
   return CONSOLE_CONTINUE;
}

int ConsoleNotify(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t sessionText[CONSOLE_WORD_SIZE], codeText[CONSOLE_WORD_SIZE], dataText[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(ExtractWordW(arguments, sessionText), codeText), dataText);
   if (sessionText[0] == 0)
   {
      console->write(L"Session ID missing\n");
      return CONSOLE_CONTINUE;
   }
   int64_t session, code, data = 0;
   if (!ParseConsoleInteger(sessionText, 10, 0, INT32_MAX, &session))
   {
      console->write(L"Invalid session ID\n");
      return CONSOLE_CONTINUE;
   }
   if (!ParseConsoleInteger(codeText, 0, 0, UINT32_MAX, &code))
   {
      console->write(L"Invalid notification code\n");
      return CONSOLE_CONTINUE;
   }
   if (dataText[0] != 0 && !ParseConsoleInteger(dataText, 0, 0, UINT32_MAX, &data))
   {
      console->write(L"Invalid notification data\n");
      return CONSOLE_CONTINUE;
   }
   if (!NotifyClientSession(static_cast<session_id_t>(session), static_cast<uint32_t>(code), static_cast<uint32_t>(data)))
      console->write(L"Invalid session ID\n");
   return CONSOLE_CONTINUE;
}
