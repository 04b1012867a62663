// AI operators: long-running AI agents of the assistant that observe a scope
// of the infrastructure on behalf of an owner account, keep standing checks
// and write standing instructions for themselves. Operators and their
// instruction histories and standing checks are kept in their tables and
// loaded at start-up; a scheduler thread runs the due checks and starts the
// iterations on the pool "AI-OPERATOR" when each operator is due or woken
// by its checks, within each operator's daily token budget, logs every run
// in ai_operator_execution_log and disables an operator that fails too
// often.
//
// Requests are JSON objects whose members are all optional; every member is
// validated before anything changes, so a refused request changes nothing.
// The caller checks the right to manage AI operators; these functions check
// only who may own an operator.
//
// Thread-safety: any thread.
#pragma once

#include <ovjson.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AIOperatorInstance;
class OVCPMessage;

// The new operator's id goes to *id (when given); RCC_ACCESS_DENIED when the
// user may not make the requested owner the owner.
uint32_t CreateAIOperatorInstance(json_t *request, uint32_t userId, uint32_t *id);
uint32_t ModifyAIOperatorInstance(uint32_t id, json_t *request, uint32_t userId);
// The operator with that id, empty when there is none; every operator, in id
// order, as shared references taken at one moment.
std::shared_ptr<AIOperatorInstance> GetAIOperatorInstance(uint32_t id);
std::vector<std::shared_ptr<AIOperatorInstance>> GetAIOperatorInstances();
// Removes the operator with its rows: checks, observations and instruction
// history; its execution log stays.
uint32_t DeleteAIOperatorInstance(uint32_t id);
uint32_t SetAIOperatorInstanceEnabled(uint32_t id, bool enabled);
// Clears what the operator accumulated: instructions (kept in the history),
// memento, watch list, current focus and the iteration count.
uint32_t ResetAIOperatorInstanceMemento(uint32_t id);
// Every operator: the count in VID_NUM_ELEMENTS, operator i from
// 0x10000000 + 30i.
void FillAIOperatorListMessage(OVCPMessage *message);
// The replaced instruction texts, newest first, from 0x10000000 in steps of
// 10: record id, iteration, change time and previous text.
uint32_t FillAIOperatorInstructionsHistoryMessage(uint32_t id, OVCPMessage *message);
// The JSON forms of the web API: one operator (null when no operator has
// the id); every operator as an array of objects; the history newest
// first, null when no operator has the id.
json_t *GetAIOperatorInstanceAsJson(uint32_t id);
json_t *GetAIOperatorInstancesAsJson();
json_t *GetAIOperatorInstructionsHistoryAsJson(uint32_t id);
// One iteration now on the calling thread, on behalf of the owner; false
// when no operator has the id or one of its iterations runs already.
bool ExecuteAIOperatorIteration(uint32_t id);
// One scheduler pass at once: due iterations and checks queued on the pool
// "AI-OPERATOR"; the number of iterations queued.
int RunAIOperatorSchedulerPass();
// Null brings the system clock back; tests set their own while no
// iteration runs.
void SetAIOperatorClock(int64_t (*clock)());

// What SYS_AI_OPERATOR_FAILURE carries when an operator is disabled after
// failing too often.
struct AIOperatorFailureEvent
{
   uint32_t sourceId;
   uint32_t instanceId;
   std::wstring instanceName;
   int32_t failureCount;
   std::wstring lastError;
};
// Installed by the event subsystem; without it a disabled operator raises
// nothing.
void SetAIOperatorFailureEventPoster(std::function<void(const AIOperatorFailureEvent &)> poster);

// Standing checks; errorText (may be null) explains a refused request.
uint32_t CreateAIOperatorCheck(uint32_t instanceId, json_t *request, bool byModel, uint32_t *checkId, std::string *errorText);
uint32_t ModifyAIOperatorCheck(uint32_t instanceId, uint32_t checkId, json_t *request, bool byModel, std::string *errorText);
uint32_t DeleteAIOperatorCheck(uint32_t instanceId, uint32_t checkId, bool byModel);
// The operator's checks, operator-list style from 0x10000000 in steps of 30;
// RCC_NO_SUCH_AI_INSTANCE when the operator does not exist.
uint32_t FillAIOperatorChecksMessage(uint32_t instanceId, OVCPMessage *message);
// The JSON forms of the web API: one check (null when the operator or the
// check does not exist) and every check of the operator (null when the
// operator does not exist).
json_t *GetAIOperatorCheckAsJson(uint32_t instanceId, uint32_t checkId);
json_t *GetAIOperatorChecksAsJson(uint32_t instanceId);
