// Scripts in exported definitions: exports of older servers hold them in
// the language's earlier syntax, converted on the way in unless the import
// says they are current.
#pragma once

#include <ovstring.h>

// An absent or empty script stays empty.
String ImportedScript(const wchar_t *script, bool scriptsInV5Syntax);
