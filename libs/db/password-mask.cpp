// Masking of password literals in statements before they are shown or
// logged. Over-masking is harmless; a password on the screen is not.
#include "ovdb.h"
#include <ovstrlist.h>
#include <cwctype>
#include <set>
#include <utility>
#include <vector>

typedef std::pair<size_t, size_t> Span; // content of a literal: first character, one past the last

static bool IsIdentifierChar(wchar_t ch)
{
   return iswalnum(ch) || ch == L'_' || ch == L'"' || ch == L'`' || ch == L']' || ch == L'.';
}

// End of the literal that opens at start: the index of its closing quote, or
// the text's length when it is not closed. Both '' and \' count as escapes.
static size_t LiteralEnd(const String &text, size_t start)
{
   size_t i = start + 1;
   while (i < text.length())
   {
      wchar_t ch = text.charAt(i);
      if (ch == L'\\' && i + 1 < text.length())
         i += 2;
      else if (ch == L'\'' && text.charAt(i + 1) == L'\'')
         i += 2;
      else if (ch == L'\'')
         return i;
      else
         i++;
   }
   return text.length();
}

static size_t SkipBlanksBackward(const String &text, size_t pos)
{
   while (pos > 0 && iswspace(text.charAt(pos - 1)))
      pos--;
   return pos;
}

// The word that ends at pos (exclusive), lower-cased, without quoting characters.
static String WordBefore(const String &text, size_t pos)
{
   size_t start = pos;
   while (start > 0 && IsIdentifierChar(text.charAt(start - 1)))
      start--;
   StringBuffer word;
   for (size_t i = start; i < pos; i++)
   {
      wchar_t ch = text.charAt(i);
      if (ch != L'"' && ch != L'`' && ch != L']')
         word.append(static_cast<wchar_t>(towlower(ch)));
   }
   return String(word);
}

static size_t WordStart(const String &text, size_t pos)
{
   while (pos > 0 && IsIdentifierChar(text.charAt(pos - 1)))
      pos--;
   return pos;
}

static bool IsPasswordName(const String &word)
{
   return word.endsWith(L"password");
}

// "password = '...'", "PASSWORD '...'" and "IDENTIFIED BY '...'".
static bool FollowsPasswordKeyword(const String &text, size_t quote)
{
   size_t pos = SkipBlanksBackward(text, quote);
   if (pos > 0 && text.charAt(pos - 1) == L'=')
      return IsPasswordName(WordBefore(text, SkipBlanksBackward(text, pos - 1)));
   String word = WordBefore(text, pos);
   if (IsPasswordName(word))
      return true;
   if (!word.equals(L"by"))
      return false;
   return WordBefore(text, SkipBlanksBackward(text, WordStart(text, pos))).equals(L"identified");
}

// Positions of the password columns in "INSERT INTO t (a,b,...)".
static std::set<size_t> PasswordColumns(const String &text, size_t open, size_t close)
{
   std::set<size_t> columns;
   StringList names = text.substring(open + 1, static_cast<ssize_t>(close - open - 1)).split(L",", true);
   for (int i = 0; i < names.size(); i++)
      if (IsPasswordName(WordBefore(names.get(i), wcslen(names.get(i)))))
         columns.insert(static_cast<size_t>(i));
   return columns;
}

// Literals at the password positions of every "(...)" row after VALUES.
static void CollectInsertValues(const String &text, std::vector<Span> &spans)
{
   String upper = text.toUppercase();
   if (!upper.trimmed().startsWith(L"INSERT INTO"))
      return;
   ssize_t open = text.find(L'(');
   ssize_t values = upper.find(L"VALUES");
   if (open == String::npos || values == String::npos || open > values)
      return;
   ssize_t close = text.find(L')', static_cast<size_t>(open));
   if (close == String::npos || close > values)
      return;
   std::set<size_t> columns = PasswordColumns(text, static_cast<size_t>(open), static_cast<size_t>(close));
   if (columns.empty())
      return;

   int depth = 0;
   size_t position = 0;
   for (size_t i = static_cast<size_t>(values) + 6; i < text.length(); i++)
   {
      wchar_t ch = text.charAt(i);
      if (ch == L'\'')
      {
         size_t end = LiteralEnd(text, i);
         if (depth == 1 && columns.count(position) > 0)
            spans.emplace_back(i + 1, end);
         i = end;
      }
      else if (ch == L'(')
      {
         if (++depth == 1)
            position = 0;
      }
      else if (ch == L')')
         depth--;
      else if (ch == L',' && depth == 1)
         position++;
   }
}

String MaskPasswordLiterals(const wchar_t *query)
{
   if (query == nullptr)
      return String();
   String text(query);
   std::vector<Span> spans;
   CollectInsertValues(text, spans);
   for (size_t i = 0; i < text.length(); i++)
   {
      if (text.charAt(i) != L'\'')
         continue;
      size_t end = LiteralEnd(text, i);
      if (FollowsPasswordKeyword(text, i))
         spans.emplace_back(i + 1, end);
      i = end;
   }
   if (spans.empty())
      return text;

   std::set<Span> ordered(spans.begin(), spans.end());
   StringBuffer masked;
   size_t copied = 0;
   for (const Span &span : ordered)
   {
      if (span.first < copied)
         continue;
      masked.append(text.cstr() + copied, span.first - copied);
      masked.append(L"***");
      copied = span.second;
   }
   masked.append(text.cstr() + copied, text.length() - copied);
   return String(masked);
}
