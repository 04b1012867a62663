// Reading from the operator's terminal: passwords without echo, the pause that waits for one key,
// and whether standard input is a terminal at all.
#include "dbmgr.h"
#include <ovunicode.h>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <ovterminal.h>
#include <unistd.h>

bool IsStandardInputTerminal()
{
   return isatty(STDIN_FILENO) != 0;
}

bool ReadPassword(const wchar_t *prompt, wchar_t *buffer, size_t size)
{
   WriteToTerminalEx(L"%ls", prompt);
   fflush(stdout);
   char line[1024];
   bool received;
   {
      TerminalInputMode mode(false);
      received = (fgets(line, sizeof(line), stdin) != nullptr);
   }
   WriteToTerminalEx(L"\n");
   if (!received)
      return false;
   line[strcspn(line, "\r\n")] = 0;
   wchar_t *text = WideStringFromMBString(line);
   wcsncpy(buffer, text, size - 1);
   buffer[size - 1] = 0;
   explicit_bzero(text, wcslen(text) * sizeof(wchar_t));
   MemFree(text);
   explicit_bzero(line, sizeof(line));
   return true;
}

void WaitForAnyKey()
{
   WriteToTerminalEx(L"\n***** PRESS ANY KEY TO CONTINUE *****\n");
   fflush(stdout);
   TerminalInputMode mode(true);
   char key;
   // One read: a key, the end of input or an error all end the pause.
   [[maybe_unused]] ssize_t bytes = read(STDIN_FILENO, &key, 1);
}
