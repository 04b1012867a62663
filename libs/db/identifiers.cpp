// Names spliced into schema statements are checked here, so that no text
// from outside can change what a statement does.
#include "dbinternal.h"
#include <cwctype>

// Plain ranges instead of iswalpha keep the answer independent of the locale and refuse letters
// outside ASCII.
static bool IsIdentifierStart(wchar_t ch)
{
   return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || ch == L'_';
}

static bool IsIdentifierPart(wchar_t ch)
{
   return IsIdentifierStart(ch) || (ch >= L'0' && ch <= L'9');
}

static bool IsValidIdentifier(const wchar_t *name, size_t length)
{
   // The length is tested first, so name[0] is not read for an empty name; 63 characters pass, 64
   // fail.
   if (length == 0 || length > 63 || !IsIdentifierStart(name[0]))
      return false;
   for (size_t i = 1; i < length; i++)
   {
      if (!IsIdentifierPart(name[i]))
         return false;
   }
   return true;
}

bool IsValidIdentifier(const wchar_t *name)
{
   return name != nullptr && IsValidIdentifier(name, wcslen(name));
}

bool IsValidIdentifierList(const wchar_t *names)
{
   if (names == nullptr)
      return false;
   const wchar_t *p = names;
   while (true)
   {
      while (*p == L' ')
         p++;
      const wchar_t *start = p;
      // Stops at the terminator too, since 0 is no identifier character.
      while (IsIdentifierPart(*p))
         p++;
      // An empty item has length 0 and fails here: "", "a,,b" and "a,".
      if (!IsValidIdentifier(start, p - start))
         return false;
      while (*p == L' ')
         p++;
      if (*p == 0)
         return true;
      // Two names parted by only a space, as in "a b", end here.
      if (*p != L',')
         return false;
      p++;
   }
}
