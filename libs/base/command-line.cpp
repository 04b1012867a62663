// Command lines into words: blank-separated words with double quotes, or the list form of
// single-quoted items in brackets, and the list form built back from arguments.
#include "ovcmdline.h"

#include <cwctype>

static const wchar_t *SkipBlanks(const wchar_t *p)
{
   while (iswspace(*p))
      p++;
   return p;
}

bool IsListFormCommand(const wchar_t *command)
{
   return *SkipBlanks(command) == L'[';
}

// ['a', 'b''c'] : single-quoted items separated by commas.
static bool SplitListForm(const wchar_t *p, StringList *arguments)
{
   p = SkipBlanks(p) + 1;
   p = SkipBlanks(p);
   if (*p == L']')
      return *SkipBlanks(p + 1) == 0;
   for (;;)
   {
      if (*p != L'\'')
         return false;
      p++;
      StringBuffer item;
      for (;;)
      {
         if (*p == 0)
            return false;
         if (*p == L'\'')
         {
            if (p[1] != L'\'')
               break;
            p++;
         }
         item.append(*p++);
      }
      arguments->add(item);
      p = SkipBlanks(p + 1);
      if (*p == L']')
         return *SkipBlanks(p + 1) == 0;
      if (*p != L',')
         return false;
      p = SkipBlanks(p + 1);
   }
}

// One blank-separated word; double quotes group blanks into it and are
// dropped. Returns the position after the word; *quoted tells whether a quote
// was left open at the end of the text.
static const wchar_t *ReadWord(const wchar_t *p, StringBuffer *word, bool *quoted)
{
   *quoted = false;
   for (; *p != 0 && (*quoted || !iswspace(*p)); p++)
   {
      if (*p == L'"')
         *quoted = !*quoted;
      else
         word->append(*p);
   }
   return p;
}

static bool SplitWords(const wchar_t *p, StringList *arguments)
{
   p = SkipBlanks(p);
   while (*p != 0)
   {
      StringBuffer word;
      bool quoted;
      p = ReadWord(p, &word, &quoted);
      if (quoted)
         return false;
      arguments->add(word);
      p = SkipBlanks(p);
   }
   return true;
}

StringList ParseCommandLine(const wchar_t *line)
{
   StringList words;
   for (const wchar_t *p = SkipBlanks(line); *p != 0; p = SkipBlanks(p))
   {
      StringBuffer word;
      bool quoted;
      p = ReadWord(p, &word, &quoted);
      words.add(word);
   }
   return words;
}

bool SplitCommandLine(const wchar_t *command, StringList *arguments)
{
   bool ok = IsListFormCommand(command) ? SplitListForm(command, arguments) : SplitWords(command, arguments);
   return ok && !arguments->isEmpty() && *arguments->get(0) != 0;
}

String BuildListFormCommand(const StringList &arguments)
{
   StringBuffer command(L"[");
   for (int i = 0; i < arguments.size(); i++)
   {
      if (i > 0)
         command.append(L", ");
      StringBuffer item(arguments.get(i));
      item.replace(L"'", L"''");
      command.append(L'\'');
      command.append(item);
      command.append(L'\'');
   }
   command.append(L']');
   return command;
}
