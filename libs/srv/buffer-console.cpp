// A console that collects what commands print, with terminal colour sequences dropped.
#include "ovsrvbufferconsole.h"

static constexpr wchar_t ESCAPE = 0x1B;

// An escape followed by "[" opens a colour sequence that ends with the next
// "m"; any other escape stands alone.
static const wchar_t *SkipEscapeSequence(const wchar_t *escape)
{
   if (escape[1] != L'[')
      return escape + 1;
   const wchar_t *end = wcschr(escape + 2, L'm');
   return (end != nullptr) ? end + 1 : escape + wcslen(escape);
}

void StringBufferConsole::write(const wchar_t *text)
{
   LockGuard lock(m_mutex);
   const wchar_t *current = text;
   while (*current != 0)
   {
      const wchar_t *escape = wcschr(current, ESCAPE);
      if (escape == nullptr)
      {
         m_output.append(current);
         break;
      }
      m_output.append(current, escape - current);
      current = SkipEscapeSequence(escape);
   }
}
