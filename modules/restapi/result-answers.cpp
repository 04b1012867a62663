// The lookup of a core result code in a route group's table of answers,
// and the answer with a document.
#include "result-answers.h"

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
   context->setErrorResponse(fallbackReason);
   return fallbackStatus;
}

int AnswerWithDocument(Context *context, json_t *document, int status)
{
   context->setJsonResponse(document);
   json_decref(document);
   return status;
}
