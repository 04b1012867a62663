// Named options in one text, as notification subjects and similar free
// fields carry them: "name=value" pairs separated by ";", for example
// "source=router 1; severity=3". Names are matched without regard to case
// and to blanks around them; a value runs to the next ";" and keeps its
// inner blanks but not those around it. No escaping: a value cannot hold ";".
#pragma once

#include <cstddef>

// The value of the first option of that name, cut to size - 1 characters;
// false (and an empty buffer) when the text names no such option.
bool ExtractNamedOptionValueW(const wchar_t *optionText, const wchar_t *name, wchar_t *buffer, size_t size);
