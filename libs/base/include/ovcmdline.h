// Splitting of an operator's argument text into words, as console commands
// take their arguments.
#pragma once

#include "ovstrlist.h"

// Blank-separated words; double quotes group blanks into a word and are
// dropped. A quote left open runs to the end of the text.
StringList ParseCommandLine(const wchar_t *line);
