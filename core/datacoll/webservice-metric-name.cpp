// Parsing of a web service metric name into definition, arguments and path, with quoted
// arguments and their escapes.
#include "webservice-metric-name.h"

#include "ovcore-objects-script-call.h"

#include <ovtext.h>

static constexpr size_t WEB_SERVICE_NAME_SIZE = 1024;

// The closing quote of the part that opens at quote, or null. A backslash
// takes the next character literally, as the argument list reads it, so an
// escaped quote does not close the part.
static wchar_t *FindClosingQuote(wchar_t *quote)
{
   for (wchar_t *p = quote + 1; *p != 0; p++)
   {
      if (*p == *quote)
         return p;
      if ((*p == L'\\') && (*(p + 1) != 0))
         p++;
   }
   return nullptr;
}

// Quoted parts are skipped whole, a parenthesised part up to the next ")".
static wchar_t *FindPathSeparator(wchar_t *text)
{
   bool inParentheses = false;
   for (wchar_t *p = text; *p != 0; p++)
   {
      if ((*p == L'"') || (*p == L'\''))
      {
         p = FindClosingQuote(p);
         if (p == nullptr)
            return nullptr;
      }
      else if (*p == L'(')
      {
         inParentheses = true;
      }
      else if (*p == L')')
      {
         inParentheses = false;
      }
      else if ((*p == L':') && !inParentheses)
      {
         return p;
      }
   }
   return nullptr;
}

// The text after "(": arguments up to the ")" that ends the list.
static bool ParseArgumentList(const wchar_t *text, StringList *arguments)
{
   enum
   {
      PLAIN,
      QUOTED,
      AFTER_QUOTES
   } state = PLAIN;
   StringBuffer argument;
   for (const wchar_t *p = text;; p++)
   {
      switch (state)
      {
         case PLAIN:
            if ((*p == L',') || (*p == L')') || (*p == 0))
            {
               argument.trim();
               arguments->add(argument);
               argument.clear();
               if (*p != L',')
                  return true;
            }
            else if (*p == L'"')
            {
               argument.clear();
               state = QUOTED;
            }
            else
            {
               argument.append(*p);
            }
            break;
         case QUOTED:
            if (*p == 0)
               return false;
            if (*p == L'"')
            {
               arguments->add(argument);
               state = AFTER_QUOTES;
            }
            else if (*p == L'\\')
            {
               p++;
               if (*p == 0)
                  return false;
               argument.append(UnescapedCharacter(*p));
            }
            else
            {
               argument.append(*p);
            }
            break;
         case AFTER_QUOTES:
            if ((*p == L')') || (*p == 0))
               return true;
            if (*p == L',')
            {
               argument.clear();
               state = PLAIN;
            }
            else if (*p == L'"')
            {
               arguments->add(argument);
            }
            else if (*p != L' ')
            {
               return false;
            }
            break;
      }
   }
}

WebServiceNameError ParseWebServiceMetricName(const wchar_t *name, WebServiceMetricName *parts)
{
   wchar_t text[WEB_SERVICE_NAME_SIZE];
   wcslcpy(text, name, WEB_SERVICE_NAME_SIZE);
   TrimW(text);
   wchar_t *separator = FindPathSeparator(text);
   if (separator == nullptr)
      return WebServiceNameError::MISSING_PATH;
   *separator = 0;
   parts->path = separator + 1;

   TrimW(text);
   wchar_t *arguments = wcschr(text, L'(');
   if (arguments != nullptr)
   {
      if (text[wcslen(text) - 1] != L')')
         return WebServiceNameError::BAD_ARGUMENT_LIST;
      *arguments = 0;
      if (!ParseArgumentList(arguments + 1, &parts->arguments))
         return WebServiceNameError::BAD_ARGUMENT_LIST;
   }
   parts->definition = TrimW(text);
   return WebServiceNameError::NONE;
}
