// Reading the members of a node's JSON modification: each reader is false
// for a member of a type it does not accept and leaves the change empty for
// an absent one.
#pragma once

#include <ovstring.h>

#include <jansson.h>

#include <cstdint>
#include <optional>
#include <string>

// An integer, or null for 0.
template <typename T> bool ReadJsonIntegerOrNull(json_t *object, const char *member, std::optional<T> *value)
{
   json_t *field = json_object_get(object, member);
   if (field == nullptr)
      return true;
   if (!json_is_integer(field) && !json_is_null(field))
      return false;
   *value = static_cast<T>(json_integer_value(field));
   return true;
}

// A UTF-8 string, or null for empty text.
bool ReadJsonTextOrNull(json_t *object, const char *member, std::optional<std::string> *value);
// The same converted to wide text and cut to maxLength characters (0: all).
bool ReadJsonWideTextOrNull(json_t *object, const char *member, size_t maxLength, std::optional<String> *value);
// true adds the bit to the values and the mask, false to the mask only.
bool ReadJsonFlag(json_t *object, const char *member, uint32_t bit, uint32_t *values, uint32_t *mask);
