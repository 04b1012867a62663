// The arguments of a metric name, "Name(a, 'b', f(c))": split at top-level commas, trimmed,
// and unquoted with doubled quotes as escapes; a malformed list gives no argument.
#include "ovagent.h"

#include <ovunicode-string.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace
{
// Walks the argument list of a metric name one argument at a time.
class MetricArgumentReader
{
 public:
   explicit MetricArgumentReader(const wchar_t *list) : m_next(list) {}

   // False on a malformed list; *last is set once the closing parenthesis was read.
   bool read(std::wstring *argument, bool *last)
   {
      argument->clear();
      skipBlanks();
      if (*m_next == L'"' || *m_next == L'\'')
      {
         if (!readQuoted(argument))
            return false;
         skipBlanks();
      }
      else
      {
         readPlain(argument);
      }
      return readSeparator(last);
   }

   // Only blanks may follow the closing parenthesis.
   bool atEnd()
   {
      skipBlanks();
      return *m_next == 0;
   }

 private:
   const wchar_t *m_next;

   void skipBlanks()
   {
      while (*m_next == L' ' || *m_next == L'\t')
         m_next++;
   }

   // The server escapes a quote inside a quoted argument by doubling it.
   bool readQuoted(std::wstring *argument)
   {
      wchar_t quote = *m_next++;
      for (;; m_next++)
      {
         if (*m_next == 0)
            return false;
         if (*m_next == quote)
         {
            if (m_next[1] != quote)
               break;
            m_next++;
         }
         argument->push_back(*m_next);
      }
      m_next++;
      return true;
   }

   // Nested parentheses belong to the argument, so "f(g(1),2)" has two.
   void readPlain(std::wstring *argument)
   {
      int depth = 0;
      for (; *m_next != 0; m_next++)
      {
         if ((*m_next == L',' || *m_next == L')') && depth == 0)
            break;
         if (*m_next == L'(')
            depth++;
         else if (*m_next == L')')
            depth--;
         argument->push_back(*m_next);
      }
      while (!argument->empty() && (argument->back() == L' ' || argument->back() == L'\t'))
         argument->pop_back();
   }

   bool readSeparator(bool *last)
   {
      if (*m_next == L',')
      {
         m_next++;
         *last = false;
         return true;
      }
      if (*m_next == L')')
      {
         m_next++;
         *last = true;
         return true;
      }
      return false;
   }
};
} // namespace

bool AgentGetMetricArgW(const wchar_t *metric, int index, wchar_t *buffer, size_t size, bool)
{
   if (index < 1 || size == 0)
      return false;
   buffer[0] = 0;
   const wchar_t *open = wcschr(metric, L'(');
   if (open == nullptr)
      return true;

   MetricArgumentReader reader(open + 1);
   std::wstring argument;
   bool last = false;
   for (int position = 1; !last; position++)
   {
      if (!reader.read(&argument, &last))
         return false;
      if (position == index)
         wcslcpy(buffer, argument.c_str(), size);
   }
   if (!reader.atEnd())
   {
      buffer[0] = 0;
      return false;
   }
   return true;
}

bool AgentGetMetricArgAsUInt32(const wchar_t *metric, int index, uint32_t *value, uint32_t defaultValue)
{
   wchar_t text[64];
   if (!AgentGetMetricArgW(metric, index, text, 64))
      return false;
   if (text[0] == 0)
   {
      *value = defaultValue;
      return true;
   }
   if (text[0] == L'-' || text[0] == L'+')
      return false;
   wchar_t *end = nullptr;
   errno = 0;
   unsigned long long number = wcstoull(text, &end, 0);
   if (*end != 0 || errno == ERANGE || number > UINT32_MAX)
      return false;
   *value = static_cast<uint32_t>(number);
   return true;
}

bool AgentGetMetricArgUtf8(const wchar_t *metric, int index, char *buffer, size_t size, bool flag)
{
   if (size == 0)
      return false;
   std::wstring wide(size, L'\0');
   if (!AgentGetMetricArgW(metric, index, wide.data(), size, flag))
   {
      buffer[0] = 0;
      return false;
   }
   std::string utf8 = WideToUTF8Prefix(wide.c_str(), size - 1);
   memcpy(buffer, utf8.c_str(), utf8.size() + 1);
   return true;
}
