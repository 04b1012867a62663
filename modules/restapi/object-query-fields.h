// The values that go into and come out of object queries as JSON: the
// input fields a request gives and the named values of a result row.
#pragma once

#include "restapi.h"

#include <ovstrmap.h>

#include <jansson.h>

// The string members of an object; other members are skipped.
StringMap StringMapFromJson(json_t *object);

// An object of the row's named values; empty for a row without values.
json_t *QueryFieldsToJson(const StringMap *values);

// A query that did not run: 400 with its error text as the reason.
int AnswerQueryError(Context *context, const wchar_t *errorText);
