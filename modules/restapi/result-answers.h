// The answers a route group gives to the core's result codes, kept as one
// table per group that a reader can check against the documented statuses.
#pragma once

#include "restapi.h"

#include <cstddef>
#include <cstdint>

// A code's status and the reason of its error body (none when null).
struct ResultAnswer
{
   uint32_t rcc;
   int status;
   const char *reason;
};

// The status of the code's row, its reason set; a code the table lacks
// answers 500 with the fallback reason.
int AnswerFromResultTable(Context *context, const ResultAnswer *table, size_t rows, uint32_t rcc, const char *fallbackReason);

template <size_t N> int AnswerFromResultTable(Context *context, const ResultAnswer (&table)[N], uint32_t rcc, const char *fallbackReason)
{
   return AnswerFromResultTable(context, table, N, rcc, fallbackReason);
}
