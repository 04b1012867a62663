// Splitting of command lines into program and arguments, for running a
// process without a shell.
#pragma once

#include "ovstrlist.h"

// List form "['a', 'b''c']" or blank-separated words with double quotes
// grouping; false for a malformed line or one without a program.
bool SplitCommandLine(const wchar_t *command, StringList *arguments);
// True when the command uses the list form.
bool IsListFormCommand(const wchar_t *command);
// The list form of the arguments, which SplitCommandLine reads back exactly.
String BuildListFormCommand(const StringList &arguments);
