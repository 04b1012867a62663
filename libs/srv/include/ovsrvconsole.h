// Output target of console commands: the local terminal, the local
// administration channel and client sessions each supply one. Commands write
// all their output through write or the formatting printf.
//
// Thread-safety: as safe as the subclass's write; printf keeps no state.
#pragma once

#include <cstdarg>

class ServerConsole
{
 public:
   virtual ~ServerConsole() = default;

   virtual void write(const wchar_t *text) = 0;

   // One call writes at most 16383 characters; longer output is cut.
   void printf(const wchar_t *format, ...);
   void vprintf(const wchar_t *format, va_list args);

   // False only for the local terminal console.
   bool isRemote() const { return m_remote; }

 protected:
   explicit ServerConsole(bool remote) : m_remote(remote) {}

 private:
   bool m_remote;
};

// Reports progress to an operator and to the debug log at once: the text and
// a line end go to the console (when given) whatever the debug level, and the
// log takes the message under the tag's level.
void ConsoleDebugPrintf(ServerConsole *console, const wchar_t *tag, int level, const wchar_t *format, ...);
