// The words of a command line that the server hands an agent as an action
// and its arguments: blanks (spaces only) separate words, single or double
// quotes group text with blanks into the current word and are dropped;
// there is no escape character and no failure. A line without any word
// gives one empty word.
//
// Thread-safety: none needed; the function keeps no state.
#pragma once

#include <ovstrlist.h>

StringList SplitCommandLine(const wchar_t *command);
