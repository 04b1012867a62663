// Splitting of command lines into words: an operator's argument text, as
// console commands take it, and a command line into program and arguments,
// for running a process without a shell.
//
// Thread-safety: none needed; the functions keep no state.
#pragma once

#include "ovstrlist.h"

// Blank-separated words; double quotes group blanks into a word and are
// dropped. A quote left open runs to the end of the text.
StringList ParseCommandLine(const wchar_t *line);

// List form "['a', 'b''c']" or blank-separated words with double quotes
// grouping; false for a malformed line or one without a program.
bool SplitCommandLine(const wchar_t *command, StringList *arguments);
// True when the command uses the list form: its first character other than white space
// is "[". The one rule for everything that reads or builds command lines.
bool IsListFormCommand(const wchar_t *command);
// The list form of the arguments, which SplitCommandLine reads back exactly.
String BuildListFormCommand(const StringList &arguments);
