// The shell driver's command line: macros replaced by values quoted for the shell (or, in
// the argument-list form, for the list's quoted items), the template's own quoting kept.
#include "shell-driver.h"

#include <cwchar>

namespace
{
enum class Quoting
{
   NONE,
   SINGLE,
   DOUBLE
};

void AppendSingleQuotedText(StringBuffer *out, const wchar_t *value)
{
   for (const wchar_t *c = value; *c != 0; c++)
   {
      if (*c == L'\'')
         out->append(L"'\\''");
      else
         out->append(*c);
   }
}

void AppendForShell(StringBuffer *out, const wchar_t *value, Quoting quoting)
{
   if (quoting == Quoting::SINGLE)
      AppendSingleQuotedText(out, value);
   else if (quoting == Quoting::DOUBLE)
   {
      for (const wchar_t *c = value; *c != 0; c++)
      {
         if (*c == L'\\' || *c == L'$' || *c == L'`' || *c == L'"')
            out->append(L'\\');
         out->append(*c);
      }
   }
   else
   {
      out->append(L'\'');
      AppendSingleQuotedText(out, value);
      out->append(L'\'');
   }
}

// The list form's items are single-quoted with a quote doubled; a value
// outside an item becomes an item of its own.
void AppendForList(StringBuffer *out, const wchar_t *value, bool inItem)
{
   if (!inItem)
      out->append(L'\'');
   for (const wchar_t *c = value; *c != 0; c++)
   {
      if (*c == L'\'')
         out->append(L'\'');
      out->append(*c);
   }
   if (!inItem)
      out->append(L'\'');
}

const wchar_t *MacroValue(const String &name, const wchar_t *recipient, const wchar_t *subject, const wchar_t *text)
{
   if (wcscasecmp(name, L"recipient") == 0)
      return recipient;
   if (wcscasecmp(name, L"subject") == 0)
      return subject;
   if (wcscasecmp(name, L"text") == 0)
      return text;
   return nullptr;
}
} // namespace

String ExpandShellCommand(const wchar_t *command, const wchar_t *recipient, const wchar_t *subject, const wchar_t *text)
{
   const bool listForm = (command[0] == L'[');
   StringBuffer out;
   Quoting quoting = Quoting::NONE;
   for (const wchar_t *p = command; *p != 0; p++)
   {
      if (p[0] == L'$' && p[1] == L'{')
      {
         const wchar_t *close = wcschr(p + 2, L'}');
         if (close == nullptr)
            break;
         const wchar_t *value = MacroValue(String(p + 2, close - p - 2), recipient, subject, text);
         if (value != nullptr && listForm)
            AppendForList(&out, value, quoting == Quoting::SINGLE);
         else if (value != nullptr)
            AppendForShell(&out, value, quoting);
         p = close;
         continue;
      }
      out.append(*p);
      if (*p == L'\'' && quoting != Quoting::DOUBLE)
         quoting = (quoting == Quoting::SINGLE) ? Quoting::NONE : Quoting::SINGLE;
      else if (*p == L'"' && !listForm && quoting != Quoting::SINGLE)
         quoting = (quoting == Quoting::DOUBLE) ? Quoting::NONE : Quoting::DOUBLE;
      else if (*p == L'\\' && !listForm && quoting != Quoting::SINGLE && p[1] != 0)
         out.append(*++p);
   }
   return String(out);
}
