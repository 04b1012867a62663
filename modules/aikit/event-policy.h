// The AI assistant's functions on the event processing policy and the
// helpers they are built from. The functions never touch the policy's rule
// objects: an edit reads the user's view of the policy as JSON, changes
// the chain's rule array in that copy, builds rule objects from the whole
// array and hands them to the policy's replacement of all rules, checked
// against the chain version that was read. A version conflict is retried
// once on a freshly read policy; a second one is reported to the model.
//
// Argument errors are JSON texts {"error", "field", "value"}, so the model
// can tell which of its arguments to correct.
//
// Thread-safety: any thread, several calls at once; nothing here keeps
// state or takes a lock of its own (the policy's lock guards its reads and
// the replacement, the chain version detects editors in between).
#pragma once

#include <ovuuid.h>

#include <jansson.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A JSON value the holder releases.
struct OwnedJsonRelease
{
   void operator()(json_t *value) const { json_decref(value); }
};
using OwnedJson = std::unique_ptr<json_t, OwnedJsonRelease>;

// Room for the one-line description of a change an edit step writes.
constexpr size_t EPP_DESCRIPTION_SIZE = 512;

// {"error": message, "field": field, "value": value} as JSON text; field
// and value are left out when null.
std::string EppArgumentError(const char *message, const char *field = nullptr, const char *value = nullptr);
// {"error": "rule not found", "guid": ...} as JSON text.
std::string EppRuleNotFound(const uuid &guid);

// One change of a chain's rules: edits rules (the chain's array inside
// policy, which it may read for look-ups) in place and describes the
// change; returns RCC_SUCCESS, or RCC_INVALID_ARGUMENT with the result for
// the model in *error.
using EppEditStep = std::function<uint32_t(json_t *policy, json_t *rules, std::string *error, wchar_t *description, size_t size)>;

// Runs the edit on the chain holding the rule (ruleGuid not null) or on
// the chain the text names, saves it and writes the audit record; the
// result text for the model. The edit may run twice, the second time on a
// fresh copy, when another editor saved the chain in between.
std::string EppModifyChain(uint32_t userId, const char *operation, const char *chain, const uuid *ruleGuid, const EppEditStep &edit);

// The chain of the policy JSON the text names: none or empty the main
// chain, a number by id, other text by name without regard to case; null
// when none matches.
json_t *EppFindChain(json_t *policy, const char *text);
// Index of the first rule with the GUID; -1 when there is none.
int EppFindRuleIndex(json_t *rules, const uuid &guid);
// The rule GUID of "guid"; false with the argument error in *error.
bool EppParseRuleGuid(json_t *arguments, uuid *guid, std::string *error);
// The index "after_guid", "before_guid" or "position" asks for;
// defaultIndex when none is given; false with the argument error in *error.
bool EppResolveInsertPosition(json_t *arguments, json_t *rules, int defaultIndex, int *index, std::string *error);

// A new rule with a new GUID and every member at its default (the rule
// matches all severities and takes the alarm severity from the event);
// the caller owns it.
json_t *EppNewRuleJson();
// Sets the rule's members from the arguments present, leaving the others
// as they are; "chain_calls" only when policy is given. False with the
// argument error in *error at the first argument that cannot be used.
bool EppApplyRuleArguments(json_t *rule, json_t *arguments, json_t *policy, std::string *error);

std::string F_GetEventProcessingPolicy(json_t *arguments, uint32_t userId);
std::string F_CreateEppRule(json_t *arguments, uint32_t userId);
std::string F_ModifyEppRule(json_t *arguments, uint32_t userId);
std::string F_DeleteEppRule(json_t *arguments, uint32_t userId);
std::string F_EnableEppRule(json_t *arguments, uint32_t userId);
std::string F_DisableEppRule(json_t *arguments, uint32_t userId);
std::string F_MoveEppRule(json_t *arguments, uint32_t userId);
