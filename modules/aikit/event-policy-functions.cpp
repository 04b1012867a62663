// The policy functions the model calls: reading the policy it may see and
// creating, changing, deleting, enabling, disabling and moving one rule.
// Each change is an edit step run by EppModifyChain; what a step does to
// the rules array is all that tells the functions apart.
#include "event-policy.h"
#include "aikit.h"

#include <ovcore-events-policy.h>
#include <ovcore-events-rule.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovstring.h>
#include <ovtext.h>

#include <functional>
#include <memory>

namespace
{
const char TEXT_NO_MODIFY_RIGHTS[] = "User does not have rights to modify event processing policy";

// Also false when there is no policy object at all; F_GetEventProcessingPolicy relies on that when
// it uses the pointer without a test. Access to some chain is enough here. The rights on the chain
// being edited are checked inside EppModifyChain, once that chain is known.
bool HasChainAccess(uint32_t userId)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   return (policy != nullptr) && policy->hasAnyChainAccess(userId);
}

// Fills the text that EppModifyChain writes to the audit log after a successful save. The copy is
// cut to the buffer and still terminated, so a long text loses its tail.
void Describe(wchar_t *description, size_t size, const String &text)
{
   wcslcpy(description, text.cstr(), size);
}

// The index of the rule in the array; -1 with the error when it is gone.
int LocateRule(json_t *rules, const uuid &guid, std::string *error)
{
   int index = EppFindRuleIndex(rules, guid);
   if (index < 0)
      *error = EppRuleNotFound(guid);
   return index;
}

// Both calls add a reference of their own, so the caller keeps the one it holds and must still
// release it. An index equal to the array's size means behind the last rule.
void PutRule(json_t *rules, int index, json_t *rule)
{
   if (index < static_cast<int>(json_array_size(rules)))
      json_array_insert(rules, static_cast<size_t>(index), rule);
   else
      json_array_append(rules, rule);
}

using RuleEdit = std::function<uint32_t(json_t *policy, json_t *rules, int index, const uuid &guid, std::string *error,
                                        wchar_t *description, size_t size)>;

// The checks every function on one rule makes first: the user's access to
// the policy and the "guid" argument. False with the result in *result.
bool OpenRule(json_t *arguments, uint32_t userId, uuid *guid, std::string *result)
{
   // The rights come before the argument, so a user without access gets the same refusal whatever
   // GUID was sent.
   if (!HasChainAccess(userId))
   {
      *result = Refusal(TEXT_NO_MODIFY_RIGHTS);
      return false;
   }
   return EppParseRuleGuid(arguments, guid, result);
}

// The edit run on the rule, in the chain that holds it.
std::string EditRuleOfChain(uint32_t userId, const char *operation, const uuid &guid, const RuleEdit &edit)
{
   // The null chain together with the GUID makes EppModifyChain pick the chain that contains the
   // rule. It may run the step twice, the second time on a freshly read policy after a version
   // conflict, so the index is looked up inside the step and not carried over from outside.
   return EppModifyChain(userId, operation, nullptr, &guid,
                         [&](json_t *policy, json_t *rules, std::string *error, wchar_t *description, size_t size) -> uint32_t
                         {
                            int index = LocateRule(rules, guid, error);
                            if (index < 0)
                               return RCC_INVALID_ARGUMENT;
                            return edit(policy, rules, index, guid, error, description, size);
                         });
}

std::string EditRule(json_t *arguments, uint32_t userId, const char *operation, const RuleEdit &edit)
{
   uuid guid;
   std::string result;
   if (!OpenRule(arguments, userId, &guid, &result))
      return result;
   return EditRuleOfChain(userId, operation, guid, edit);
}

std::string ToggleRuleDisabled(json_t *arguments, uint32_t userId, bool disable)
{
   return EditRule(arguments, userId, disable ? "disable-epp-rule" : "enable-epp-rule",
                   [disable](json_t *, json_t *rules, int index, const uuid &guid, std::string *, wchar_t *description, size_t size)
                   {
                      json_t *rule = json_array_get(rules, static_cast<size_t>(index));
                      // The bit is cleared in both cases and set again only to disable, so the
                      // other flags survive and a repeated call gives the same value. The chain is
                      // saved and audited even when nothing changed.
                      uint32_t flags = static_cast<uint32_t>(json_object_get_integer_or(rule, "flags", 0)) & ~RF_DISABLED;
                      json_object_set_new(rule, "flags", json_integer(disable ? (flags | RF_DISABLED) : flags));
                      Describe(description, size,
                               String::format(L"%hs rule %ls", disable ? "disabled" : "enabled", guid.toString().cstr()));
                      return RCC_SUCCESS;
                   });
}
} // namespace

std::string F_GetEventProcessingPolicy(json_t *, uint32_t userId)
{
   if (!HasChainAccess(userId))
      return Refusal("User does not have rights to manage event processing policy");
   return JsonResult(GetEventProcessingPolicy()->toJson(userId));
}

std::string F_CreateEppRule(json_t *arguments, uint32_t userId)
{
   if (!HasChainAccess(userId))
      return Refusal(TEXT_NO_MODIFY_RIGHTS);
   // A first pass without the policy refuses bad arguments before the
   // policy is read; chain calls can only be resolved against it.
   OwnedJson draft(EppNewRuleJson());
   std::string error;
   if (!EppApplyRuleArguments(draft.get(), arguments, nullptr, &error))
      return error;
   // The GUID is fixed here, outside the edit step, so that a second run after a version conflict
   // creates the rule under the same GUID. The std::string is a copy, which is why the draft can
   // be released next.
   std::string guid = json_string_value(json_object_get(draft.get(), "guid"));
   draft.reset();

   return EppModifyChain(userId, "create-epp-rule", GetJsonStringArgument(arguments, "chain"), nullptr,
                         [&](json_t *policy, json_t *rules, std::string *error, wchar_t *description, size_t size) -> uint32_t
                         {
                            int index;
                            if (!EppResolveInsertPosition(arguments, rules, static_cast<int>(json_array_size(rules)), &index, error))
                               return RCC_INVALID_ARGUMENT;
                            OwnedJson rule(EppNewRuleJson());
                            // Replaces the GUID that EppNewRuleJson has just generated. The
                            // arguments are then applied again, this time with the policy, so that
                            // chain_calls is resolved too.
                            json_object_set_new(rule.get(), "guid", json_string(guid.c_str()));
                            if (!EppApplyRuleArguments(rule.get(), arguments, policy, error))
                               return RCC_INVALID_ARGUMENT;
                            PutRule(rules, index, rule.get());
                            Describe(description, size, String::format(L"created rule %hs at index %d", guid.c_str(), index));
                            return RCC_SUCCESS;
                         });
}

std::string F_ModifyEppRule(json_t *arguments, uint32_t userId)
{
   return EditRule(arguments, userId, "modify-epp-rule",
                   [arguments](json_t *policy, json_t *rules, int index, const uuid &guid, std::string *error, wchar_t *description,
                               size_t size) -> uint32_t
                   {
                      // Changes the rule inside the array. If one argument fails after others were
                      // applied, the rule is left half changed, but only in the JSON read for this
                      // attempt, which is dropped without a save.
                      if (!EppApplyRuleArguments(json_array_get(rules, static_cast<size_t>(index)), arguments, policy, error))
                         return RCC_INVALID_ARGUMENT;
                      Describe(description, size, String::format(L"modified rule %ls", guid.toString().cstr()));
                      return RCC_SUCCESS;
                   });
}

std::string F_DeleteEppRule(json_t *arguments, uint32_t userId)
{
   return EditRule(arguments, userId, "delete-epp-rule",
                   [](json_t *, json_t *rules, int index, const uuid &guid, std::string *, wchar_t *description, size_t size)
                   {
                      json_array_remove(rules, static_cast<size_t>(index));
                      Describe(description, size, String::format(L"deleted rule %ls", guid.toString().cstr()));
                      return RCC_SUCCESS;
                   });
}

std::string F_EnableEppRule(json_t *arguments, uint32_t userId)
{
   return ToggleRuleDisabled(arguments, userId, false);
}

std::string F_DisableEppRule(json_t *arguments, uint32_t userId)
{
   return ToggleRuleDisabled(arguments, userId, true);
}

std::string F_MoveEppRule(json_t *arguments, uint32_t userId)
{
   uuid guid;
   std::string result;
   if (!OpenRule(arguments, userId, &guid, &result))
      return result;
   // Without this test a call with no target would pass EppResolveInsertPosition with the default,
   // the rule's own index, and be reported as a move without a position change.
   bool targetGiven = false;
   for (const char *name : {"after_guid", "before_guid", "position"})
   {
      const char *text = GetJsonStringArgument(arguments, name);
      targetGiven = targetGiven || ((text != nullptr) && (*text != 0));
   }
   if (!targetGiven)
      return EppArgumentError("specify one of after_guid, before_guid, position", "position");
   return EditRuleOfChain(
       userId, "move-epp-rule", guid,
       [arguments](json_t *, json_t *rules, int from, const uuid &guid, std::string *error, wchar_t *description, size_t size) -> uint32_t
       {
          // Counted in the array while the rule is still in it. An anchor is searched in this
          // chain only, so a rule cannot be moved to another chain this way.
          int to;
          if (!EppResolveInsertPosition(arguments, rules, from, &to, error))
             return RCC_INVALID_ARGUMENT;
          // Before itself and behind itself both mean the place it has: for the rule at index 2
          // these are the targets 2 and 3.
          if ((to == from) || (to == from + 1))
          {
             Describe(description, size, String::format(L"moved rule %ls (no position change)", guid.toString().cstr()));
             return RCC_SUCCESS;
          }
          // The extra reference keeps the rule alive when json_array_remove drops the one the
          // array held.
          OwnedJson rule(json_incref(json_array_get(rules, static_cast<size_t>(from))));
          json_array_remove(rules, static_cast<size_t>(from));
          // Removing the rule shifts those behind it down by one. In A, B, C, D, moving A behind C
          // gives to = 3, corrected to 2, and the result is B, C, A, D. Moving D before B gives to
          // = 1, which stays, and the result is A, D, B, C.
          if (from < to)
             to--;
          PutRule(rules, to, rule.get());
          Describe(description, size, String::format(L"moved rule %ls from index %d to %d", guid.toString().cstr(), from, to));
          return RCC_SUCCESS;
       });
}
