// Members of the partial updates that clients and the web API send: each
// reader answers false for a value of the wrong type; an absent member is
// no error and changes nothing.
#pragma once

#include <ovjson.h>
#include <ovsharedstring.h>
#include <ovtext.h>

// An absent text as null.
json_t *JsonTextOrNull(const SharedString &text);

// A text sets, null clears.
bool ReadJsonText(json_t *json, const char *member, SharedString *field);

// Null reads as 0.
template <typename T> bool ReadJsonInteger(json_t *json, const char *member, T *field)
{
   json_t *value = json_object_get(json, member);
   if ((value != nullptr) && !json_is_null(value) && !json_is_integer(value))
      return false;
   if (value != nullptr)
      *field = static_cast<T>(json_integer_value(value));
   return true;
}

// A name from the table or a plain code of a present value; false for an
// unknown name, a code the table does not hold or a value of another type.
bool ReadJsonCode(json_t *value, const CodeLookupElement *names, int *code);

// true or false only.
bool ReadJsonFlag(json_t *json, const char *member, bool *field);

// What a partial update's member may hold, checked before anything is
// applied so that a refused update changes nothing.
struct JsonMemberRule
{
   const char *member;
   bool (*accepts)(json_t *value);
};

bool IsJsonTextOrNull(json_t *value);
bool IsJsonIntegerOrNull(json_t *value);
bool IsJsonFlag(json_t *value);
// A name from the table or a code that the table holds.
bool IsJsonCode(json_t *value, const CodeLookupElement *names);

// The first rule's member that is present with a value it does not accept,
// or null.
template <size_t N> const char *FirstRefusedMember(json_t *json, const JsonMemberRule (&rules)[N])
{
   for (const JsonMemberRule &rule : rules)
   {
      json_t *value = json_object_get(json, rule.member);
      if ((value != nullptr) && !rule.accepts(value))
         return rule.member;
   }
   return nullptr;
}
