// Output of command-line programs, colour sequences kept only on a terminal, and input modes
// without echo or line editing, restored when they end.
#include "ovterminal.h"
#include "ovmutex.h"
#include "ovstring.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

static FastMutex s_terminalLock;

// Drops "ESC [ ... letter" sequences.
static void StripEscapeSequences(StringBuffer &text)
{
   StringBuffer plain;
   const wchar_t *p = text.cstr();
   while (*p != 0)
   {
      if (*p == 0x1B && p[1] == L'[')
      {
         p += 2;
         while (*p != 0 && !((*p >= L'A' && *p <= L'Z') || (*p >= L'a' && *p <= L'z')))
            p++;
         if (*p != 0)
            p++;
         continue;
      }
      plain.append(*p++);
   }
   text = std::move(plain);
}

static void Emit(StringBuffer &text)
{
   if (!isatty(fileno(stdout)))
      StripEscapeSequences(text);
   char *utf8 = text.getUTF8String();
   FastLockGuard lock(s_terminalLock);
   fputs(utf8, stdout);
   fflush(stdout);
   MemFree(utf8);
}

void WriteToTerminal(const wchar_t *text)
{
   StringBuffer sb(text);
   Emit(sb);
}

void WriteToTerminalExV(const wchar_t *format, va_list args)
{
   StringBuffer sb;
   sb.appendFormattedStringV(format, args);
   Emit(sb);
}

void WriteToTerminalEx(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   WriteToTerminalExV(format, args);
   va_end(args);
}

TerminalInputMode::TerminalInputMode(bool singleKey) : m_saved(new termios)
{
   termios *saved = static_cast<termios *>(m_saved);
   if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, saved) != 0)
      return;
   termios mode = *saved;
   mode.c_lflag &= ~ECHO;
   if (singleKey)
   {
      mode.c_lflag &= ~ICANON;
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
   }
   m_changed = (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0);
}

TerminalInputMode::~TerminalInputMode()
{
   termios *saved = static_cast<termios *>(m_saved);
   if (m_changed)
      tcsetattr(STDIN_FILENO, TCSANOW, saved);
   delete saved;
}
