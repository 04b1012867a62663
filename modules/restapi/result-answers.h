// How handlers answer: with a document the core made, or with the result
// code of a core call. For the codes each route group keeps one table a
// reader can check against the documented statuses, each row naming the
// code, the operations of the group it holds for, the status and the
// reason of the error body. A code no row holds for is a failure the
// client cannot mend, answered 500 unless the group names its own status.
#pragma once

#include "restapi.h"

#include <ovjson-writer.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct ResultAnswer
{
   uint32_t rcc;
   // Bits of the group's own operation kinds.
   uint32_t operations;
   int status;
   // Null: the answer has no body.
   const char *reason;
};

// The row holds for every operation of its group.
constexpr uint32_t ANY_OPERATION = UINT32_MAX;

// Leaves the row's error body in the context and returns its status; a
// code no row holds for answers the fallback, without body for a null
// reason.
int AnswerResult(Context *context, const ResultAnswer *table, size_t rows, uint32_t operation, uint32_t rcc,
                 const char *fallbackReason = "Database failure", int fallbackStatus = 500);

template <size_t N>
int AnswerResult(Context *context, const ResultAnswer (&table)[N], uint32_t operation, uint32_t rcc,
                 const char *fallbackReason = "Database failure", int fallbackStatus = 500)
{
   return AnswerResult(context, table, N, operation, rcc, fallbackReason, fallbackStatus);
}

// The error body with the formatted reason; returns the status.
int AnswerFormattedReason(Context *context, int status, const wchar_t *format, ...);

// A refused value as an error body quotes it: its JSON text ("null" for an
// absent one), a long one only by its start, cut between UTF-8 characters.
std::string RefusedValueText(json_t *value);

// The document as the body, released here; returns the status.
int AnswerWithDocument(Context *context, json_t *document, int status);
// The text written as the JSON body; returns the status.
int AnswerWithText(Context *context, const JsonTextWriter &text, int status);
