// Looking a core result code up in a route group's table of answers.
#include "result-answers.h"

int AnswerFromResultTable(Context *context, const ResultAnswer *table, size_t rows, uint32_t rcc, const char *fallbackReason)
{
   for (size_t i = 0; i < rows; i++)
   {
      if (table[i].rcc != rcc)
         continue;
      if (table[i].reason != nullptr)
         context->setErrorResponse(table[i].reason);
      return table[i].status;
   }
   context->setErrorResponse(fallbackReason);
   return 500;
}
