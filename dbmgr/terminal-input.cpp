#include "dbmgr.h"
#include <ovunicode.h>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <ovterminal.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// Turns off echo (and, for single keys, line buffering) while alive, and
// restores the terminal as it was. Does nothing when input is not a terminal.
class TerminalMode
{
   struct termios m_saved;
   bool m_changed = false;

 public:
   explicit TerminalMode(bool singleKey)
   {
      if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &m_saved) != 0)
         return;
      struct termios mode = m_saved;
      mode.c_lflag &= ~ECHO;
      if (singleKey)
      {
         mode.c_lflag &= ~ICANON;
         mode.c_cc[VMIN] = 1;
         mode.c_cc[VTIME] = 0;
      }
      m_changed = (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0);
   }
   ~TerminalMode()
   {
      if (m_changed)
         tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
   }
   TerminalMode(const TerminalMode &) = delete;
   TerminalMode &operator=(const TerminalMode &) = delete;
};
} // namespace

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
      TerminalMode mode(false);
      received = (fgets(line, sizeof(line), stdin) != nullptr);
   }
   WriteToTerminalEx(L"\n");
   if (!received)
      return false;
   line[strcspn(line, "\r\n")] = 0;
   wchar_t *text = WideStringFromMBString(line);
   wcsncpy(buffer, text, size - 1);
   buffer[size - 1] = 0;
   MemFree(text);
   explicit_bzero(line, sizeof(line));
   return true;
}

void WaitForAnyKey()
{
   WriteToTerminalEx(L"\n***** PRESS ANY KEY TO CONTINUE *****\n");
   fflush(stdout);
   TerminalMode mode(true);
   char key;
   // One read: a key, the end of input or an error all end the pause.
   [[maybe_unused]] ssize_t bytes = read(STDIN_FILENO, &key, 1);
}
