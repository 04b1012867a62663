// The values that go into and come out of object queries as JSON: the
// input fields a request gives and the named values of a result row.
#pragma once

#include <ovstrmap.h>

#include <jansson.h>

// The string members of an object; other members are skipped.
StringMap StringMapFromJson(json_t *object);

// An object of the row's named values; empty for a row without values.
json_t *QueryFieldsToJson(const StringMap *values);
