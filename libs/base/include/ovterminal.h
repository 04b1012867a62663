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
