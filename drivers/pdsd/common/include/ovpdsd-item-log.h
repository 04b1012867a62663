// The debug lines both storage drivers write about a value: the raw value
// (built only when the tag's level asks for it) and the object whose ignore
// attribute dropped it.
#pragma once

#include <ovtime.h>

class DCItem;
struct ItemAttributeRules;

void LogRawItemValue(const wchar_t *debugTag, DCItem *dci, Timestamp timestamp, const wchar_t *value);
void LogIgnoredItemValue(const wchar_t *debugTag, const ItemAttributeRules &rules);
