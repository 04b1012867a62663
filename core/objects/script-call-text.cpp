// The entry-point and argument-list texts of library script calls. The
// argument list is read as a small state machine so that quoted strings may
// hold commas, parentheses and escapes, and nested lists become arrays.
#include "ovcore-objects-script-call.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovstring.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>

wchar_t UnescapedCharacter(wchar_t c)
{
   switch (c)
   {
   case L'n':
      return L'\n';
   case L't':
      return L'\t';
   case L'r':
      return L'\r';
   default:
      return c;
   }
}

wchar_t *ExtractScriptEntryPoint(wchar_t *name, char *entryPoint)
{
   entryPoint[0] = 0;
   wchar_t *separator = wcspbrk(name, L"./");
   if (separator != nullptr)
   {
      *separator = 0;
      char *utf8 = String(separator + 1).trimmed().getUTF8String();
      size_t length = strlen(utf8);
      if (length >= SCRIPT_ENTRY_POINT_SIZE)
      {
         length = SCRIPT_ENTRY_POINT_SIZE - 1;
         while ((length > 0) && ((static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80))
            length--;
      }
      memcpy(entryPoint, utf8, length);
      entryPoint[length] = 0;
      MemFree(utf8);
   }
   return TrimW(name);
}

namespace
{
// Counts the outermost list too, so 32 lists in all.
constexpr int MAX_LIST_DEPTH = 32;

enum class ListState
{
   UNQUOTED,
   QUOTED,
   AFTER_QUOTE
};

class ValueListParser
{
 public:
   explicit ValueListParser(OVSL_VM *vm) : m_vm(vm) {}

   bool parse(wchar_t **cursor, std::vector<OVSL_Value *> &values, bool inBrackets, int depth);

 private:
   OVSL_VM *m_vm;

   void appendUnquoted(wchar_t *start, wchar_t *end, std::vector<OVSL_Value *> &values)
   {
      *end = 0;
      values.push_back(m_vm->createValue(TrimW(start)));
   }
   bool appendNested(wchar_t **cursor, std::vector<OVSL_Value *> &values, int depth);
   void release(std::vector<OVSL_Value *> &values, size_t from)
   {
      for (size_t i = from; i < values.size(); i++)
         m_vm->releaseValue(values[i]);
      values.resize(from);
   }
};

bool ValueListParser::appendNested(wchar_t **cursor, std::vector<OVSL_Value *> &values, int depth)
{
   std::vector<OVSL_Value *> elements;
   if (!parse(cursor, elements, true, depth + 1))
      return false;
   auto array = new OVSL_Array(m_vm);
   for (OVSL_Value *element : elements)
      array->append(element);
   values.push_back(m_vm->createValue(array));
   return true;
}

bool ValueListParser::parse(wchar_t **cursor, std::vector<OVSL_Value *> &values, bool inBrackets, int depth)
{
   if (depth > MAX_LIST_DEPTH)
      return false;
   size_t firstValue = values.size();
   wchar_t *p = *cursor;
   if (inBrackets)
      *p++ = 0;
   while ((*p == L' ') || (*p == L'\t'))
      p++;
   if ((*p == 0) || (inBrackets && (*p == L')')))
   {
      *cursor = p;
      return true;
   }

   ListState state = ListState::UNQUOTED;
   wchar_t *start = p;  // of the unquoted element, or of the quoted string's text
   wchar_t *out = p;    // where the quoted string's next character goes
   for (;; p++)
   {
      wchar_t c = *p;
      if (state == ListState::QUOTED)
      {
         if (c == 0)
            break;
         if (c == L'"')
         {
            *out = 0;
            values.push_back(m_vm->createValue(start));
            state = ListState::AFTER_QUOTE;
            continue;
         }
         if (c == L'\\')
         {
            if (p[1] == 0)
               break;
            c = UnescapedCharacter(*++p);
         }
         *out++ = c;
         continue;
      }

      bool inList = (state == ListState::UNQUOTED);
      if ((c == 0) || (c == L')'))
      {
         if (inList)
            appendUnquoted(start, p, values);
         *p = c; // appendUnquoted cut the text here; the caller finds the end on the cursor
         *cursor = p;
         return true;
      }
      if (c == L',')
      {
         if (inList)
            appendUnquoted(start, p, values);
         state = ListState::UNQUOTED;
         start = p + 1;
         continue;
      }
      if (!inList)
      {
         if ((c == L' ') || (c == L'\t'))
            continue;
         break;
      }
      if (c == L'"')
      {
         state = ListState::QUOTED;
         start = out = p + 1;
      }
      else if ((c == L'%') && (p[1] == L'('))
      {
         p++;
         if (!appendNested(&p, values, depth))
            break;
         state = ListState::AFTER_QUOTE;
         if (*p == 0)
            p--; // an unclosed nested list ends this one too
      }
   }
   release(values, firstValue);
   return false;
}
} // namespace

bool ParseValueList(OVSL_VM *vm, wchar_t **cursor, std::vector<OVSL_Value *> &values, bool inBrackets)
{
   return ValueListParser(vm).parse(cursor, values, inBrackets, 1);
}
