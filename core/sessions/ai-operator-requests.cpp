// AI operator requests: holders of the AI operator right list, create,
// change, reset and delete operators and their standing checks and read
// their instruction history; any user may review an observation of an
// object it can read. The handlers turn message fields into the JSON
// documents the operator services take, and audit.
#include "ai-operator-requests.h"

#include "ovcore-ai-observations.h"
#include "ovcore-ai-operators.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "system-right-gate.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <string>

namespace
{
// Maps one request field to one member of a JSON document. BuildDocument walks tables of these, so
// supporting another plain field takes one more row in the table of its type.
struct DocumentField
{
   uint32_t fieldId;
   // The member name the operator services read; it must match their spelling exactly.
   const char *key;
};

// ORDER: the operator document's string, boolean and integer members.
constexpr DocumentField OPERATOR_STRINGS[] = {{VID_NAME, "name"},
                                              {VID_DESCRIPTION, "description"},
                                              {VID_FILTER, "scopeFilter"},
                                              {VID_MODEL_SLOT, "modelSlot"},
                                              {VID_PROMPT, "personaPrompt"},
                                              {VID_INSTRUCTIONS, "instructions"}};
// The table a field stands in decides how it is read and which JSON type it gets, so a row must
// not be moved to a table of another type.
constexpr DocumentField OPERATOR_BOOLEANS[] = {{VID_ENABLED, "enabled"}, {VID_LOCKED, "instructionsLocked"}};
constexpr DocumentField OPERATOR_INTEGERS[] = {{VID_MIN_INTERVAL, "minInterval"},
                                               {VID_MAX_INTERVAL, "maxInterval"},
                                               {VID_DAILY_TOKEN_BUDGET, "dailyTokenBudget"},
                                               {VID_RETENTION_TIME, "observationRetentionDays"},
                                               {VID_MAX_RECORDS, "observationMaxRecords"},
                                               {VID_USER_ID, "ownerUserId"}};

// These tables describe the document of a standing check. The operator and check IDs are not
// members; they are passed to the service as separate arguments.
constexpr DocumentField CHECK_STRINGS[] = {{VID_NAME, "name"}, {VID_DESCRIPTION, "description"}, {VID_SCRIPT, "source"}};
constexpr DocumentField CHECK_BOOLEANS[] = {{VID_ENABLED, "enabled"}, {VID_LOCKED, "locked"}};
constexpr DocumentField CHECK_INTEGERS[] = {{VID_POLLING_INTERVAL, "interval"},
                                            {VID_OBJECT_ID, "objectId"},
                                            {VID_ACTION_TYPE, "action"},
                                            {VID_COOLDOWN, "cooldown"},
                                            {VID_RENOTIFY_INTERVAL, "renotifyInterval"}};

// Indexed by the observation state: 0 is new, 1 acknowledged, 2 dismissed. The range check in
// HandleSetAiObservationState has to match the length of this array.
const wchar_t *const OBSERVATION_STATE_NAMES[] = {L"new", L"acknowledged", L"dismissed"};

// A JSON object with a member for each field the request carries.
template <size_t S, size_t B, size_t I>
json_t *BuildDocument(const OVCPMessage &request, const DocumentField (&strings)[S], const DocumentField (&booleans)[B],
                      const DocumentField (&integers)[I])
{
   // The caller owns the returned object and must release it with json_decref. Fields missing from
   // the request give no member, so a request with just a name and a false VID_ENABLED becomes a
   // document with "name" and "enabled": false.
   json_t *document = json_object();
   for (const auto &field : strings)
   {
      char *text = request.getFieldAsUtf8String(field.fieldId);
      // For strings a null result marks an absent field, so an empty text still becomes a member.
      if (text == nullptr)
         continue;
      json_object_set_new(document, field.key, json_string(text));
      MemFree(text);
   }
   // False and 0 are valid values, so presence has to be asked for separately; reading an absent
   // field would not tell the two apart.
   for (const auto &field : booleans)
      if (request.isFieldExist(field.fieldId))
         json_object_set_new(document, field.key, json_boolean(request.getFieldAsBoolean(field.fieldId)));
   // Integers are read as unsigned 32-bit values, so a member lies between 0 and 4294967295.
   for (const auto &field : integers)
      if (request.isFieldExist(field.fieldId))
         json_object_set_new(document, field.key, json_integer(request.getFieldAsUInt32(field.fieldId)));
   return document;
}

// The list and read requests refuse without auditing.
bool HoldsOperatorRight(ClientSession &session, const OVCPMessage &request)
{
   // On false the refusal has already been sent, so the caller must return without a reply of its
   // own.
   if (session.hasSystemAccessRights(SYSTEM_ACCESS_AI_OPERATORS))
      return true;
   session.sendResult(request.getId(), RCC_ACCESS_DENIED);
   return false;
}
} // namespace

void HandleGetAiOperators(ClientSession &session, const OVCPMessage &request)
{
   if (!HoldsOperatorRight(session, request))
      return;
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillAIOperatorListMessage(&response);
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleModifyAiOperator(ClientSession &session, const OVCPMessage &request)
{
   // The handler returns without replying when the gate says no, so it relies on the gate having
   // answered the client. The text passed is for the audit log.
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_AI_OPERATORS, L"Access denied on changing AI operator instance"))
      return;
   json_t *document = BuildDocument(request, OPERATOR_STRINGS, OPERATOR_BOOLEANS, OPERATOR_INTEGERS);
   uint32_t operatorId = request.getFieldAsUInt32(VID_AI_OPERATOR_ID);
   // This must be fixed before the service call, because creation writes the new ID into
   // operatorId. Tested afterwards, a new operator would be logged as modified.
   bool created = (operatorId == 0);
   uint32_t rcc = created ? CreateAIOperatorInstance(document, session.getUserId(), &operatorId)
                          : ModifyAIOperatorInstance(operatorId, document, session.getUserId());
   // The document is released right after the call, whatever its result; nothing below uses it.
   json_decref(document);

   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, rcc);
   uint32_t owner = request.getFieldAsUInt32(VID_USER_ID);
   if (rcc == RCC_SUCCESS)
   {
      response.setField(VID_AI_OPERATOR_ID, operatorId);
      session.writeAuditLog(L"SYSCFG", true, 0, L"AI operator instance [%u] %ls", operatorId, created ? L"created" : L"modified");
      // A change of owner gets a second audit record, but just when the request named one. A
      // request that sets the owner to user 7 on operator 3 logs the modification and then the
      // owner.
      if (request.isFieldExist(VID_USER_ID))
         session.writeAuditLog(L"SYSCFG", true, 0, L"AI operator instance [%u] owner set to user [%u]", operatorId, owner);
   }
   else if (rcc == RCC_ACCESS_DENIED)
   {
      // The operator right was already confirmed above, so this denial comes from the service.
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on setting user [%u] as owner of AI operator instance", owner);
   }
   session.sendMessage(response);
}

void HandleDeleteAiOperator(ClientSession &session, const OVCPMessage &request)
{
   uint32_t operatorId = request.getFieldAsUInt32(VID_AI_OPERATOR_ID);
   // The ID is read before the gate so that the audit text of a refusal can name the operator.
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_AI_OPERATORS, L"Access denied on deleting AI operator instance [%u]",
                                 operatorId))
      return;
   uint32_t rcc = DeleteAIOperatorInstance(operatorId);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"AI operator instance [%u] deleted", operatorId);
   session.sendResult(request.getId(), rcc);
}

void HandleResetAiOperator(ClientSession &session, const OVCPMessage &request)
{
   uint32_t operatorId = request.getFieldAsUInt32(VID_AI_OPERATOR_ID);
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_AI_OPERATORS, L"Access denied on resetting AI operator instance [%u]",
                                 operatorId))
      return;
   // Unlike a change, a reset takes no document and no user ID; the operator's ID is all the
   // service gets.
   uint32_t rcc = ResetAIOperatorInstanceMemento(operatorId);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"AI operator instance [%u] accumulated state reset", operatorId);
   session.sendResult(request.getId(), rcc);
}

// There is no operator right check here: the service receives the user's ID and decides by its
// result code.
void HandleSetAiObservationState(ClientSession &session, const OVCPMessage &request)
{
   int64_t observationId = request.getFieldAsInt64(VID_AI_OBSERVATION_ID);
   uint16_t state = request.getFieldAsUInt16(VID_STATE);
   // The value is unsigned, so this one test keeps it within 0 to 2. It must come first, as the
   // state later indexes OBSERVATION_STATE_NAMES; a fourth state needs both the bound and the
   // array extended.
   if (state > 2)
   {
      session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   // The service fills this in for the audit records below. It starts at 0 so that a denial
   // without a known object is logged with 0 and not with a stray value.
   uint32_t objectId = 0;
   uint32_t rcc = UpdateAIOperatorObservationState(observationId, state, session.getUserId(), &objectId);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"OBJECTS", true, objectId, L"AI operator observation [%lld] state changed to %ls",
                            static_cast<long long>(observationId), OBSERVATION_STATE_NAMES[state]);
   else if (rcc == RCC_ACCESS_DENIED)
      session.writeAuditLog(L"OBJECTS", false, objectId, L"Access denied on changing state of AI operator observation [%lld]",
                            static_cast<long long>(observationId));
   session.sendResult(request.getId(), rcc);
}

void HandleGetAiOperatorChecks(ClientSession &session, const OVCPMessage &request)
{
   if (!HoldsOperatorRight(session, request))
      return;
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   // The fill call runs before the result code is stored, so one message takes both the checks and
   // the outcome. It is sent on failure too, with the service's code.
   response.setField(VID_RCC, FillAIOperatorChecksMessage(request.getFieldAsUInt32(VID_AI_OPERATOR_ID), &response));
   session.sendMessage(response);
}

void HandleModifyAiOperatorCheck(ClientSession &session, const OVCPMessage &request)
{
   uint32_t operatorId = request.getFieldAsUInt32(VID_AI_OPERATOR_ID);
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_AI_OPERATORS,
                                 L"Access denied on changing standing check of AI operator instance [%u]", operatorId))
      return;
   json_t *document = BuildDocument(request, CHECK_STRINGS, CHECK_BOOLEANS, CHECK_INTEGERS);
   // An ID of 0 asks for a new check, whose number the service writes back into checkId; the reply
   // and the audit record then use that number.
   uint32_t checkId = request.getFieldAsUInt32(VID_CHECK_ID);
   bool created = (checkId == 0);
   std::string errorText;
   // The operator ID goes along in both cases, so a check is addressed by the pair of operator and
   // check.
   uint32_t rcc = created ? CreateAIOperatorCheck(operatorId, document, false, &checkId, &errorText)
                          : ModifyAIOperatorCheck(operatorId, checkId, document, false, &errorText);
   json_decref(document);

   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
   {
      response.setField(VID_CHECK_ID, checkId);
      session.writeAuditLog(L"SYSCFG", true, 0, L"Standing check [%u] of AI operator instance [%u] %ls", checkId, operatorId,
                            created ? L"created" : L"modified");
   }
   else if (!errorText.empty())
   {
      // The text goes with the failing code when the service gave one. Failures after the gate are
      // not audited here, unlike a denial when changing an operator.
      response.setFieldFromUtf8String(VID_ERROR_TEXT, errorText.c_str());
   }
   session.sendMessage(response);
}

void HandleDeleteAiOperatorCheck(ClientSession &session, const OVCPMessage &request)
{
   uint32_t operatorId = request.getFieldAsUInt32(VID_AI_OPERATOR_ID);
   uint32_t checkId = request.getFieldAsUInt32(VID_CHECK_ID);
   // Both IDs are read before this test so that the refusal can be logged with the check and its
   // operator.
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_OPERATORS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on deleting standing check [%u] of AI operator instance [%u]", checkId,
                            operatorId);
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc = DeleteAIOperatorCheck(operatorId, checkId, false);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"Standing check [%u] of AI operator instance [%u] deleted", checkId, operatorId);
   session.sendResult(request.getId(), rcc);
}

void HandleGetAiOperatorInstructionsHistory(ClientSession &session, const OVCPMessage &request)
{
   if (!HoldsOperatorRight(session, request))
      return;
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   // The history is filled into the same message that carries the service's code, so an
   // unsuccessful read still gets exactly one reply.
   response.setField(VID_RCC, FillAIOperatorInstructionsHistoryMessage(request.getFieldAsUInt32(VID_AI_OPERATOR_ID), &response));
   session.sendMessage(response);
}
