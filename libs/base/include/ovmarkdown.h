// Markdown as plain text, for receivers that show no formatting: heading
// and quote marks at line starts, emphasis and code marks and fences go;
// a link keeps its text with the address in parentheses after it; list
// items and everything else stay as written. Malformed Markdown passes
// through unchanged.
//
// Thread-safe.
#pragma once

#include "ovstring.h"

String MarkdownToPlainText(const wchar_t *markdown);
