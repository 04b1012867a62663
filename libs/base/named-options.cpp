// Reading one named option out of an option text (ovoptions.h).
#include <ovoptions.h>

#include <cwchar>
#include <cwctype>

namespace
{
const wchar_t *SkipBlanks(const wchar_t *p, const wchar_t *end)
{
   while (p < end && iswspace(*p))
      p++;
   return p;
}

const wchar_t *TrimEnd(const wchar_t *start, const wchar_t *end)
{
   while (end > start && iswspace(end[-1]))
      end--;
   return end;
}

bool SameName(const wchar_t *start, const wchar_t *end, const wchar_t *name)
{
   size_t length = wcslen(name);
   return static_cast<size_t>(end - start) == length && wcsncasecmp(start, name, length) == 0;
}
} // namespace

bool ExtractNamedOptionValueW(const wchar_t *optionText, const wchar_t *name, wchar_t *buffer, size_t size)
{
   if (size > 0)
      buffer[0] = 0;
   if (optionText == nullptr || name == nullptr)
      return false;
   const wchar_t *option = optionText;
   while (*option != 0)
   {
      const wchar_t *end = wcschr(option, L';');
      if (end == nullptr)
         end = option + wcslen(option);
      const wchar_t *equals = wmemchr(option, L'=', end - option);
      if (equals != nullptr)
      {
         const wchar_t *nameStart = SkipBlanks(option, equals);
         if (SameName(nameStart, TrimEnd(nameStart, equals), name))
         {
            const wchar_t *valueStart = SkipBlanks(equals + 1, end);
            size_t length = TrimEnd(valueStart, end) - valueStart;
            if (size > 0)
            {
               length = (length < size - 1) ? length : size - 1;
               wmemcpy(buffer, valueStart, length);
               buffer[length] = 0;
            }
            return true;
         }
      }
      option = (*end != 0) ? end + 1 : end;
   }
   return false;
}
