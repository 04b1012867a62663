// Members of the partial updates that clients and the web API send: each
// kind of item lists the members it takes in one table, where a member's
// reader checks its value once and gives the step that takes it, so that
// no member is taken unchecked. Every member of an update is read before
// any step runs, so a refused update changes nothing; an absent member is
// no error and changes nothing.
#pragma once

#include "ovcore-datacoll-object.h"

#include <ovjson.h>
#include <ovsharedstring.h>
#include <ovtext.h>

#include <functional>
#include <initializer_list>
#include <vector>

// An absent text as null.
json_t *JsonTextOrNull(const SharedString &text);

// A name from the table or a plain code of a present value; false for an
// unknown name, a code the table does not hold or a value of another type.
bool ReadJsonCode(json_t *value, const CodeLookupElement *names, int *code);

bool IsJsonTextOrNull(json_t *value);
bool IsJsonIntegerOrNull(json_t *value);
bool IsJsonFlag(json_t *value);
// For a member whose step copes with any value (one of another type
// leaves the field or clears it, as the member documents).
bool IsAnyJson(json_t *value);

// Takes a member's value, read and checked before, into the item.
template <typename Item> using JsonTake = std::function<void(Item &item)>;

// One member of an update of an Item: read parses a present value once
// and gives the step that takes it, or an empty step for a value the
// member cannot hold.
template <typename Item> struct JsonMember
{
   const char *name;
   std::function<JsonTake<Item>(json_t *value)> read;
   // What the refusal says beyond the value, for a rule its type alone
   // does not show; null for none.
   const char *reason = nullptr;
};

template <typename Item> class JsonMembers
{
 public:
   JsonMembers(std::initializer_list<JsonMember<Item>> members) : m_members(members) {}

   // The steps that take the present members into the item, in table
   // order; the first member it cannot take is refused, and the steps
   // read so far must then not be run.
   RefusedJsonMember read(json_t *json, Item &item, JsonDefinitionSteps *steps) const
   {
      for (const JsonMember<Item> &member : m_members)
      {
         json_t *value = json_object_get(json, member.name);
         if (value == nullptr)
            continue;
         JsonTake<Item> take = member.read(value);
         if (!take)
            return {member.name, member.reason};
         steps->push_back([&item, take] { take(item); });
      }
      return {};
   }

 private:
   std::vector<JsonMember<Item>> m_members;
};

// A member whose value the rule checks and the step takes as it is.
template <typename Item>
JsonMember<Item> CheckedMember(const char *name, bool (*accepts)(json_t *value), std::function<void(Item &item, json_t *value)> apply,
                               const char *reason = nullptr)
{
   return {name,
           [accepts, apply](json_t *value) -> JsonTake<Item>
           {
              if (!accepts(value))
                 return {};
              return [apply, value](Item &item) { apply(item, value); };
           },
           reason};
}

// A text sets, null clears.
template <typename Item> JsonMember<Item> TextMember(const char *name, SharedString Item::*field)
{
   return {name, [field](json_t *value) -> JsonTake<Item>
           {
              if (!IsJsonTextOrNull(value))
                 return {};
              SharedString text = json_is_null(value) ? SharedString() : SharedString(String(json_string_value(value)));
              return [field, text](Item &item) { item.*field = text; };
           }};
}

// Null reads as 0.
template <typename Item, typename T> JsonMember<Item> IntegerMember(const char *name, T Item::*field)
{
   return {name, [field](json_t *value) -> JsonTake<Item>
           {
              if (!IsJsonIntegerOrNull(value))
                 return {};
              json_int_t number = json_integer_value(value);
              return [field, number](Item &item) { item.*field = static_cast<T>(number); };
           }};
}

// true or false only.
template <typename Item> JsonMember<Item> FlagMember(const char *name, bool Item::*field)
{
   return {name, [field](json_t *value) -> JsonTake<Item>
           {
              if (!IsJsonFlag(value))
                 return {};
              bool flag = json_is_true(value);
              return [field, flag](Item &item) { item.*field = flag; };
           }};
}

// A name from the table or a code it holds.
template <typename Item, typename T> JsonMember<Item> NamedCodeMember(const char *name, const CodeLookupElement *names, T Item::*field)
{
   return {name, [names, field](json_t *value) -> JsonTake<Item>
           {
              int code;
              if (!ReadJsonCode(value, names, &code))
                 return {};
              return [field, code](Item &item) { item.*field = static_cast<T>(code); };
           }};
}
