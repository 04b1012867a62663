// How the policy functions find what the model names in the policy JSON:
// a chain by id or name, a rule by GUID, and the place in a chain's rules
// where a rule goes.
#include "event-policy.h"

#include <ovjson.h>
#include <ovstring.h>

#include <strings.h>

#include <cstdlib>
#include <cwchar>

namespace
{
// The null GUID stands for a rule without a GUID text. FindAnchor and EppParseRuleGuid refuse a
// null GUID, so a search for one of theirs does not hit such a rule by accident.
uuid RuleGuidOf(json_t *rule)
{
   const char *text = json_string_value(json_object_get(rule, "guid"));
   return (text != nullptr) ? uuid::parseA(text) : uuid::NULL_UUID;
}

// A GUID argument naming a rule of the array; false with the argument
// error when it is no GUID or no rule has it.
bool FindAnchor(json_t *rules, const char *field, const char *text, int *anchor, std::string *error)
{
   uuid guid = uuid::parseA(text);
   if (guid.isNull())
   {
      *error = EppArgumentError("invalid GUID format", field, text);
      return false;
   }
   *anchor = EppFindRuleIndex(rules, guid);
   if (*anchor < 0)
   {
      *error = EppArgumentError("anchor rule not found", field, text);
      return false;
   }
   return true;
}

// The whole text must be the number: "12" is one, "12-north" is not and is looked up as a name.
bool IsDecimalNumber(const char *text, long long *number)
{
   char *end;
   *number = strtoll(text, &end, 10);
   return (end != text) && (*end == 0);
}
} // namespace

// The chain returned belongs to the policy document and is valid only as long as that is; the
// caller must not release it.
json_t *EppFindChain(json_t *policy, const char *text)
{
   json_t *chains = json_object_get(policy, "chains");
   long long id = 0;
   // No text means the chain with id 0, since id keeps its initial value. A chain whose name is
   // all digits can only be reached by its id.
   bool byId = (text == nullptr) || (*text == 0) || IsDecimalNumber(text, &id);
   String name(byId ? "" : text);
   size_t i;
   json_t *chain;
   json_array_foreach(chains, i, chain)
   {
      if (byId)
      {
         // The default -1 keeps a chain without an id from passing for chain 0.
         if (json_object_get_integer_or(chain, "id", -1) == id)
            return chain;
      }
      else if (wcscasecmp(json_object_get_text(chain, "name").cstr(), name.cstr()) == 0)
      {
         return chain;
      }
   }
   return nullptr;
}

int EppFindRuleIndex(json_t *rules, const uuid &guid)
{
   size_t i;
   json_t *rule;
   json_array_foreach(rules, i, rule)
   {
      if (RuleGuidOf(rule) == guid)
         return static_cast<int>(i);
   }
   return -1;
}

bool EppParseRuleGuid(json_t *arguments, uuid *guid, std::string *error)
{
   const char *text = json_string_value(json_object_get(arguments, "guid"));
   if ((text == nullptr) || (*text == 0))
   {
      *error = EppArgumentError("rule GUID is required", "guid");
      return false;
   }
   *guid = uuid::parseA(text);
   if (guid->isNull())
   {
      *error = EppArgumentError("invalid GUID format", "guid", text);
      return false;
   }
   return true;
}

// The index runs from 0 to the size of the array as it stands, so a caller that then removes a
// rule must correct it, as F_MoveEppRule does.
bool EppResolveInsertPosition(json_t *arguments, json_t *rules, int defaultIndex, int *index, std::string *error)
{
   const char *const names[] = {"after_guid", "before_guid", "position"};
   const char *given[3];
   int count = 0;
   for (int i = 0; i < 3; i++)
   {
      // An empty string, like a value that is no string, counts as not given, so a call may carry
      // all three arguments and leave two empty.
      given[i] = json_string_value(json_object_get(arguments, names[i]));
      if ((given[i] != nullptr) && (*given[i] == 0))
         given[i] = nullptr;
      if (given[i] != nullptr)
         count++;
   }
   if (count > 1)
   {
      *error = EppArgumentError("specify only one of after_guid, before_guid, position", "position");
      return false;
   }
   int anchor;
   // With the anchor at index 2, after_guid gives 3 and before_guid gives 2.
   if (given[0] != nullptr)
   {
      if (!FindAnchor(rules, "after_guid", given[0], &anchor, error))
         return false;
      *index = anchor + 1;
   }
   else if (given[1] != nullptr)
   {
      if (!FindAnchor(rules, "before_guid", given[1], &anchor, error))
         return false;
      *index = anchor;
   }
   else if (given[2] != nullptr)
   {
      if (strcasecmp(given[2], "first") == 0)
         *index = 0;
      else if (strcasecmp(given[2], "last") == 0)
         *index = static_cast<int>(json_array_size(rules));
      else
      {
         *error = EppArgumentError("position must be 'first' or 'last'", "position", given[2]);
         return false;
      }
   }
   else
   {
      *index = defaultIndex;
   }
   return true;
}
