// The lookup of a core result code in a route group's table of answers,
// and the answers with a document or a reason made of the request's values.
#include "result-answers.h"

#include <ovunicode.h>

#include <cstdarg>
#include <cstdlib>
#include <cwchar>

int AnswerResult(Context *context, const ResultAnswer *table, size_t rows, uint32_t operation, uint32_t rcc,
                 const char *fallbackReason, int fallbackStatus)
{
   for (size_t i = 0; i < rows; i++)
   {
      if ((table[i].rcc != rcc) || ((table[i].operations & operation) == 0))
         continue;
      if (table[i].reason != nullptr)
         context->setErrorResponse(table[i].reason);
      return table[i].status;
   }
   if (fallbackReason != nullptr)
      context->setErrorResponse(fallbackReason);
   return fallbackStatus;
}

int AnswerFormattedReason(Context *context, int status, const wchar_t *format, ...)
{
   wchar_t reason[1024];
   va_list args;
   va_start(args, format);
   // Too long a reason is cut rather than left unterminated.
   if (vswprintf(reason, sizeof(reason) / sizeof(reason[0]), format, args) < 0)
      reason[sizeof(reason) / sizeof(reason[0]) - 1] = 0;
   va_end(args);
   char *utf8 = UTF8StringFromWideString(reason);
   context->setErrorResponse(utf8);
   free(utf8);
   return status;
}

std::string RefusedValueText(json_t *value)
{
   // Enough to recognise the value by.
   constexpr size_t QUOTED_LIMIT = 64;
   if (value == nullptr)
      return "null";
   char *dumped = json_dumps(value, JSON_ENCODE_ANY | JSON_COMPACT);
   std::string text = (dumped != nullptr) ? dumped : "";
   free(dumped);
   if (text.size() <= QUOTED_LIMIT)
      return text;
   size_t cut = QUOTED_LIMIT;
   while ((cut > 0) && ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80))
      cut--;
   return text.substr(0, cut) + "...";
}

int AnswerWithDocument(Context *context, json_t *document, int status)
{
   context->setJsonResponse(document);
   json_decref(document);
   return status;
}

int AnswerWithText(Context *context, const JsonTextWriter &text, int status)
{
   context->setResponseData(text.written().data(), text.written().size(), "application/json");
   return status;
}
