// Text helpers that work on plain character buffers: trimming, comparison,
// word, wildcard and similarity matching, regular expressions, hexadecimal
// conversion of bytes, code tables, numbers and time stamps as text.
//
// All functions are thread-safe (they touch only their arguments). Buffers
// are the caller's; each function says how much room it needs.
#pragma once

#include "ovregex-limits.h"
#include "ovtypes.h"
#include <ctime>
#include <string>
#include <type_traits>

class String;

// Removes white space at both ends in place; returns the text.
wchar_t *TrimW(wchar_t *text);
char *TrimA(char *text);

// Case-insensitive comparison (as wcscmp) and substring search (null when
// absent).
int ov_wcsicmp(const wchar_t *a, const wchar_t *b);
const wchar_t *ov_wcsistr(const wchar_t *text, const wchar_t *what);

#if !__GLIBC_PREREQ(2, 38)
// Copy and append bounded by the destination's full size; the result is
// always terminated. Return the length the text would have had uncut.
size_t wcslcpy(wchar_t *dst, const wchar_t *src, size_t size);
size_t wcslcat(wchar_t *dst, const wchar_t *src, size_t size);
#endif

// Copies the next word (characters up to a blank or tab, after skipping
// leading blanks and tabs) into the buffer and returns the rest of the line,
// which starts at the blank that ended the word. A word longer than the
// buffer is cut to fit, and its remainder is skipped.
const wchar_t *ExtractWordW(const wchar_t *line, wchar_t *buffer, size_t bufferSize);
template <size_t N> const wchar_t *ExtractWordW(const wchar_t *line, wchar_t (&buffer)[N])
{
   return ExtractWordW(line, buffer, N);
}

// Wildcard match of the whole text: "*" matches any run of characters
// (also none), "?" exactly one character; every other character stands for
// itself.
bool MatchStringW(const wchar_t *pattern, const wchar_t *text, bool matchCase);

// Number of single-character insertions, deletions and substitutions that
// turn one text into the other; a null text counts as empty.
size_t CalculateLevenshteinDistance(const wchar_t *a, const wchar_t *b, bool ignoreCase);
// Similarity of two texts from 0 (nothing alike) to 1 (equal): one minus
// the edit distance divided by the longer length. Two empty texts are equal.
double CalculateStringSimilarity(const wchar_t *a, const wchar_t *b, bool ignoreCase);
// True when the similarity reaches the threshold.
bool FuzzyMatchStrings(const wchar_t *a, const wchar_t *b, double threshold);
bool FuzzyMatchStringsIgnoreCase(const wchar_t *a, const wchar_t *b, double threshold);

// Whether the regular expression (PCRE2 syntax) matches somewhere in the
// text, under the limits of ovregex-limits.h. An expression that does not
// compile matches nothing.
RegexMatchResult RegexpSearchW(const wchar_t *text, const wchar_t *expression, bool matchCase);
// RegexpSearchW, with a match that gave up counted as none.
bool RegexpMatchW(const wchar_t *text, const wchar_t *expression, bool matchCase);

// Decodes pairs of hexadecimal digits into at most size bytes and returns
// the number of bytes written. Decoding stops at the first pair that is not
// hexadecimal; a final odd digit is not decoded.
size_t StrToBinW(const wchar_t *text, BYTE *data, size_t size);
size_t StrToBinA(const char *text, BYTE *data, size_t size);

// Writes the bytes as upper-case hexadecimal digits; the buffer needs
// size * 2 + 1 characters (size * 3 with a separator). A zero separator
// writes none. Return the buffer.
wchar_t *BinToStrW(const void *data, size_t size, wchar_t *buffer);
char *BinToStrA(const void *data, size_t size, char *buffer);
wchar_t *BinToStrExW(const void *data, size_t size, wchar_t *buffer, wchar_t separator);
char *BinToStrExA(const void *data, size_t size, char *buffer, char separator);
// Lower-case digits.
char *BinToStrExAL(const void *data, size_t size, char *buffer, char separator);

// Writes an integer in the base (2 to 36; digits above 9 in lower case,
// negative values of signed types with a minus sign). The buffer needs 66
// characters for any 64-bit value in base 2, 21 in base 10. Returns the
// buffer; an unsupported base writes an empty text.
wchar_t *MagnitudeToString(uint64_t magnitude, bool negative, wchar_t *buffer, int base);
template <typename T> wchar_t *IntegerToString(T value, wchar_t *buffer, int base = 10)
{
   static_assert(std::is_integral<T>::value, "IntegerToString converts integers");
   if constexpr (std::is_signed<T>::value)
   {
      if (value < 0)
         return MagnitudeToString(0 - static_cast<uint64_t>(static_cast<int64_t>(value)), true, buffer, base);
   }
   return MagnitudeToString(static_cast<uint64_t>(value), false, buffer, base);
}

// Code-to-text tables: rows of a code and its text, ended by a row with a
// null text.
struct CodeLookupElement
{
   int32_t code;
   const wchar_t *text;
};
// The text of the first row with the code, or the default.
const wchar_t *CodeToText(int32_t code, const CodeLookupElement *table, const wchar_t *defaultText);
// The code of the first row whose text equals the text ignoring case, or the
// default.
int32_t CodeFromText(const wchar_t *text, const CodeLookupElement *table, int32_t defaultCode);

// Local date and time as "dd.MM.yyyy HH:mm:ss" into a buffer of at least
// TIMESTAMP_TEXT_SIZE characters; returns the buffer. A time the C library
// cannot convert gives an empty text.
constexpr size_t TIMESTAMP_TEXT_SIZE = 32;
wchar_t *FormatTimestamp(time_t t, wchar_t *buffer);
// UTC in ISO 8601: "2024-05-17T08:30:00Z", and with milliseconds
// "2024-05-17T08:30:00.250Z".
std::string FormatISO8601Timestamp(int64_t seconds);
std::string FormatISO8601TimestampMs(int64_t milliseconds);
// The same texts written into a buffer of ISO8601_TEXT_SIZE characters,
// for writers of many times that allocate nothing per time; the length
// written (0 for a time the C library cannot write), without terminator.
constexpr size_t ISO8601_TEXT_SIZE = 64;
size_t FormatISO8601TimestampTo(char *buffer, int64_t seconds);
size_t FormatISO8601TimestampMsTo(char *buffer, int64_t milliseconds);
// Seconds since 1970 from a decimal number of seconds or an ISO 8601 date
// ("2024-05-17") or date and time ("2024-05-17T08:30:00", optionally with
// fractional seconds and "Z" or a "+hh:mm"/"-hh:mm" offset; without an
// offset the time is UTC). The default for anything else.
int64_t ParseTimestamp(const char *text, int64_t defaultValue);
// Seconds from a duration: numbers, each optionally followed by a unit
// (s, m, h, d or w, any case), added up: "90", "15m", "1h30m", "2d". The
// default for anything else, or for more than 4294967295 seconds.
uint32_t ParseDuration(const wchar_t *text, uint32_t defaultValue);

// Whether a text may name an object: not empty, at most MAX_OBJECT_NAME - 1
// characters, no control characters and no blank at either end. The strict
// form (extended false, for user and variable names) also refuses the
// characters | " ' * % # \ ` ; ? < > = which have meanings in filters,
// macros and scripts.
bool IsValidObjectName(const wchar_t *name, bool extended);

// The longest name of a library script that its table keeps.
constexpr size_t MAX_SCRIPT_NAME_LENGTH = 255;
// Whether a text may name a library script: identifiers (a letter or "_",
// then letters, digits and "_") joined by "::", at most
// MAX_SCRIPT_NAME_LENGTH characters; "Hook::Name" names a hook script.
bool IsValidScriptName(const wchar_t *name);

// Removes trailing zeros of the fractional part of a number written as text,
// keeping at least minDigits fraction digits. Texts without a decimal point
// and texts in exponent form are left unchanged.
wchar_t *RemoveTrailingZeroesW(wchar_t *text, int minDigits);

// A collected value for display: with applyMultipliers a number is scaled
// by a power of 1000 (of 1024 for the unit "B") and given its prefix, the
// power chosen from the value or fixed by a multiplierPower above 0; with
// applyUnits the unit follows. Texts that are not numbers stay as they are.
String FormatDCIValue(const wchar_t *unitName, const wchar_t *value, bool applyUnits, bool applyMultipliers, int multiplierPower);
