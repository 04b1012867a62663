// The conversion of stored texts from backslash escapes to bracketed text
// macros ("\n" becomes "%(nl)", "%(name)" becomes "%(in:name)"), for one
// text and for the columns of a table that hold such texts.
#pragma once

#include <ovstring.h>
#include <optional>

// The converted text, or nothing when the text is null, holds neither a
// backslash nor "%(", or comes out unchanged (the row is then left alone).
std::optional<String> ConvertMacroText(const wchar_t *text);

// The column in the rows that hold a backslash or "%(" (and meet the
// condition, when one is given), found by an integer key.
bool ConvertMacroColumn(const wchar_t *table, const wchar_t *keyColumn, const wchar_t *column, const wchar_t *condition);
// The same for a table without a key column: rows are found by the row
// identifier of the dialect, or by their old text where it has none.
bool ConvertMacroColumnByRow(const wchar_t *table, const wchar_t *column);
// The same for a long text column, every row (meeting the condition) read
// and tested here; the key is an integer or a GUID.
bool ConvertMacroLongTextColumn(const wchar_t *table, const wchar_t *keyColumn, const wchar_t *column, const wchar_t *condition,
                                bool guidKey);
