// Output of command-line programs. Texts may carry ANSI colour sequences;
// they are passed through when standard output is a terminal and removed
// otherwise, so redirected output stays plain. Thread-safe (one line at a
// time is written whole).
#pragma once

#include "ovtypes.h"
#include <cstdarg>

void WriteToTerminal(const wchar_t *text);
void WriteToTerminalEx(const wchar_t *format, ...);
void WriteToTerminalExV(const wchar_t *format, va_list args);

// While alive, standard input does not echo what is typed (passwords) and,
// for single keys, hands over each key without waiting for a line end; the
// terminal is restored as it was at the end. Does nothing when standard input
// is not a terminal (changed() is then false).
class TerminalInputMode
{
   void *m_saved; // struct termios, kept out of this header
   bool m_changed = false;

public:
   explicit TerminalInputMode(bool singleKey);
   ~TerminalInputMode();
   TerminalInputMode(const TerminalInputMode &) = delete;
   TerminalInputMode &operator=(const TerminalInputMode &) = delete;
   bool changed() const { return m_changed; }
};
