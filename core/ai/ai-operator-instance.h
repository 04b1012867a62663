// The AI operator record shared by the operator store, its standing checks
// and its iterations, and the registry that owns the records.
//
// Lock order: the registry lock, then an operator's lock; code that holds an
// operator's lock never takes the registry lock. Work on an operator runs on
// a shared reference taken under the registry lock, after releasing it, so a
// deletion never pulls an operator from under a running request.
#pragma once

#include "ovcore-ai-checks.h"

#include <ovjson.h>
#include <ovstring.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OVCPMessage;
class OVSL_Program;
struct LLMTokenUsage;
class ServerConsole;
class ThreadPool;
struct db_handle_t;
struct db_result_t;
struct db_statement_t;

constexpr const wchar_t *AI_OPERATOR_DEBUG_TAG = L"ai.operator";
constexpr const wchar_t *AI_OPERATOR_ACCOUNT_NAME = L"ai-operator";
constexpr size_t AI_OPERATOR_MAX_NAME_LENGTH = 63;
constexpr size_t AI_OPERATOR_MAX_DESCRIPTION_LENGTH = 255;

// One standing check. Its fields are guarded by the owning operator's lock;
// the program is shared with the runs under way, so a new source never
// pulls the code from under a running script.
struct AIOperatorCheck
{
   uint32_t id;
   uint32_t instanceId;
   std::wstring name;
   std::wstring description;
   bool enabled = true;
   bool locked = false;
   bool createdByModel;
   std::string source;
   uint32_t interval = 300;
   uint32_t objectId = 0;
   int action = 0; // 0 wake the operator, 1 record an observation
   uint32_t cooldown = 0;
   uint32_t renotifyInterval = 0;
   int64_t lastRun = 0;
   AICheckVerdict lastVerdict = AICheckVerdict::NEVER;
   int64_t lastFire = 0;
   std::string lastPayload;
   uint32_t consecutiveErrors = 0;
   uint32_t runCount = 0;
   time_t created;
   time_t modified;
   std::shared_ptr<OVSL_Program> program;
   std::string compileError;
   // From the scheduler's pick until the run has ended.
   bool running = false;

   // A new check with the next id.
   AIOperatorCheck(uint32_t instanceId, bool byModel);
   // From a row of AI_CHECK_SELECT_QUERY, compiled at once.
   AIOperatorCheck(db_result_t *result, int row);

   // Validates every member before it applies any; userId is the owner,
   // whose read access a bound object needs. The caller writes the row.
   uint32_t modifyFromJSON(json_t *request, bool byModel, uint32_t userId, std::string *errorText);
   // True when the stored state changed and the row must be written.
   bool recordRun(int64_t now, const AICheckResult &result, AICheckTransition transition);
   // The model wrote the script: it runs with the owner's read access only.
   AICheckRights scriptRights() const { return createdByModel ? AICheckRights::OWNER_READ_ONLY : AICheckRights::OWNER; }

   bool saveToDatabase() const;
   void deleteFromDatabase() const;
   json_t *toJson() const;
   // The compact form the model reads in its prompt.
   json_t *toPromptJson() const;
   void fillMessage(OVCPMessage *message, uint32_t baseId) const;
};

// A fired "wake" check waiting for its operator's next iteration.
struct AIOperatorInterrupt
{
   uint32_t checkId;
   std::string checkName;
   std::string payload;
   int64_t firedAt;
};

struct AIInstructionRecord
{
   int64_t recordId;
   uint32_t iteration;
   time_t changed;
   std::string previousText;
};

class AIOperatorInstance : public std::enable_shared_from_this<AIOperatorInstance>
{
 public:
   AIOperatorInstance(const std::wstring &name, uint32_t ownerUserId);
   // From a row of AI_OPERATOR_SELECT_QUERY.
   AIOperatorInstance(db_result_t *result, int row);

   uint32_t getId() const { return m_id; }
   std::wstring getName() const
   {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      return m_name;
   }

   // Copies of the texts that scripts read, each taken under m_lock.
   String getDescription() const;
   String getLastExplanation() const;
   String getCurrentFocus() const;
   std::string getMemento() const;
   std::string getModelSlot() const;
   std::string getPersonaPrompt() const;
   std::string getScopeFilter() const;
   std::string getWatchList() const;

   // Validates every member before it applies any.
   uint32_t modifyFromJSON(json_t *request, uint32_t userId);
   void setEnabled(bool enabled);
   void resetMemento();
   void fillMessage(OVCPMessage *message, uint32_t baseId) const;
   json_t *toJson() const;
   // The operator's line of "SHOW AI OPERATORS".
   void printConsoleLine(ServerConsole *console) const;
   bool saveToDatabase() const;
   // Ends a run; the rows an operator deleted during the run wrote are
   // removed again.
   void clearExecutingState();

   uint32_t createCheck(json_t *request, bool byModel, uint32_t *checkId, std::string *errorText);
   uint32_t modifyCheck(uint32_t checkId, json_t *request, bool byModel, std::string *errorText);
   uint32_t deleteCheck(uint32_t checkId, bool byModel);
   void fillCheckListMessage(OVCPMessage *message) const;
   // Null when the operator has no check with the id.
   json_t *getCheckAsJson(uint32_t checkId) const;
   json_t *getChecksAsJson() const;
   // The number of checks, and of enabled ones when enabledCount is given.
   int getCheckCount(int *enabledCount) const;
   // Caller holds the lock; nothing without checks, else "<checks>" and
   // their prompt forms as one compact JSON array.
   void appendChecksToPrompt(std::string &prompt) const;
   // Start-up: a loaded check joins its operator's list.
   void addLoadedCheck(const std::shared_ptr<AIOperatorCheck> &check);

   // One iteration on a pool thread; the scheduler (or the caller) has set
   // the executing flag, which the iteration clears at its end.
   void execute();
   // Sets the executing flag; false when a run holds it already.
   bool beginExecution()
   {
      bool idle = false;
      return m_executing.compare_exchange_strong(idle, true);
   }
   // The scheduler's test, under the registry lock: an enabled operator not
   // running whose time has come, or whose checks woke it at least cooldown
   // seconds after its last start, is marked executing; true when it was.
   bool takeDueIteration(int64_t now, int64_t cooldown);
   // One execution log record with the operator's name and iteration, for
   // iterations and for check runs.
   void logExecution(wchar_t status, uint32_t durationMs, int64_t inputTokens, int64_t outputTokens, const wchar_t *explanation);

   // The scheduler's side of the standing checks: each due check is marked
   // running and appended, then run on the operator pool; a disabled
   // operator forgets the interrupts its checks queued.
   void collectDueChecks(int64_t now, std::vector<std::shared_ptr<AIOperatorCheck>> *checks);
   void runCheck(const std::shared_ptr<AIOperatorCheck> &check);
   void dropPendingInterrupts();
   // A fired "wake" check's record for the next iteration, which starts
   // once the interrupt cooldown after the last start has passed.
   void queueInterrupt(AIOperatorInterrupt interrupt);
   bool isInterruptPending() const { return m_interruptPending; }

   // What scripts read of the state as it stands, without the lock: a value
   // read while a run changes it may come from either side of the change.
   uint32_t getOwnerUserId() const { return m_ownerUserId; }
   bool isEnabled() const { return m_enabled; }
   bool isExecuting() const { return m_executing; }
   uint32_t getMinInterval() const { return m_minInterval; }
   uint32_t getMaxInterval() const { return m_maxInterval; }
   uint32_t getDailyTokenBudget() const { return m_dailyTokenBudget; }
   uint32_t getObservationRetentionDays() const { return m_observationRetentionDays; }
   uint32_t getObservationMaxRecords() const { return m_observationMaxRecords; }
   int64_t getTokensUsedToday() const { return m_tokensUsed; }
   time_t getCreationTime() const { return m_created; }
   time_t getModificationTime() const { return m_modified; }
   time_t getLastExecutionTime() const { return m_lastExecutionTime; }
   time_t getNextExecutionTime() const { return m_nextExecutionTime; }
   uint32_t getIteration() const { return m_iteration; }
   int32_t getConsecutiveFailures() const { return m_consecutiveFailures; }

 private:
   // Caller holds the lock; the new length in bytes when the text was cut, else 0.
   uint32_t setInstructions(const char *text, time_t now);
   std::string buildSystemPrompt() const;
   std::string buildIterationPrompt(const std::vector<AIOperatorInterrupt> &triggered) const;
   // The conversation with the model on the owner's behalf, without the
   // lock; the reply (malloc) or null, with the tokens it took.
   char *converse(const std::string &systemPrompt, const std::string &prompt, uint32_t owner, const std::string &slot,
                  LLMTokenUsage *usage);
   // Caller holds the lock; false when the reply holds no JSON object.
   bool processResponse(const char *reply, time_t now);
   // Caller holds the lock: one failed iteration counted; at the limit the
   // operator is disabled and SYS_AI_OPERATOR_FAILURE raised.
   void handleFailure(const wchar_t *error, time_t now);
   bool ownerMayRun(std::wstring *error) const;
   // Caller holds the lock; the row is not written.
   void applyEnabled(bool enabled, time_t now);
   // Caller holds the lock; -1 when the operator has no check with the id.
   int findCheckIndex(uint32_t checkId) const;
   // What a check run recorded under the lock, for the steps after it.
   struct CheckOutcome
   {
      AICheckTransition transition;
      bool changed;  // the row must be written
      bool disabled; // by this run's errors
      int action;
      bool operatorEnabled;
      // The check as the run left it, read after the lock is released.
      uint32_t checkId;
      std::wstring checkName;
      uint32_t objectId;
      uint32_t consecutiveErrors;
   };
   CheckOutcome recordCheckOutcome(AIOperatorCheck &check, const AICheckResult &result, int64_t now, uint32_t durationMs);
   void applyCheckAction(const AICheckResult &result, const CheckOutcome &outcome, int64_t now);

   mutable std::recursive_mutex m_lock;
   uint32_t m_id;
   std::wstring m_name;
   std::wstring m_description;
   uint32_t m_ownerUserId;
   bool m_enabled = false;
   std::string m_scopeFilter;
   std::string m_modelSlot;
   uint32_t m_minInterval = 300;
   uint32_t m_maxInterval = 3600;
   uint32_t m_dailyTokenBudget = 0;
   int64_t m_tokensUsed = 0;
   uint32_t m_usageDay = 0;
   std::string m_personaPrompt;
   std::wstring m_currentFocus;
   std::string m_watchList;
   std::string m_memento;
   uint32_t m_observationRetentionDays = 0;
   uint32_t m_observationMaxRecords = 0;
   std::string m_instructions;
   bool m_instructionsLocked = false;
   time_t m_lastExecutionTime = 0;
   time_t m_nextExecutionTime = 0;
   uint32_t m_iteration = 0;
   time_t m_created;
   time_t m_modified;
   int32_t m_consecutiveFailures = 0;
   std::wstring m_lastExplanation;
   std::vector<std::shared_ptr<AIOperatorCheck>> m_checks;
   std::vector<AIOperatorInterrupt> m_pendingInterrupts;
   std::atomic<bool> m_interruptPending{false};
   // Set for the whole of a run, the model's answer included.
   std::atomic<bool> m_executing{false};
};

// The standing checks at start-up, after the operators: the id counter
// from "AIOperator.LastCheckId", raised to the largest id loaded, and each
// row's check added to its operator (a row of no operator is left alone).
void LoadAIOperatorChecks();
// The last check id given out and the counter's raise at start-up.
uint32_t GetLastAICheckId();
void RaiseLastAICheckId(uint32_t id);
// The model functions on checks: create-check, update-check, delete-check
// and test-check.
void RegisterAIOperatorCheckFunctions();

// The operator whose iteration runs on the calling thread, set only around
// the iteration's request to the model; empty on any other thread.
std::shared_ptr<AIOperatorInstance> GetCurrentAIOperator();
void SetCurrentAIOperator(const std::shared_ptr<AIOperatorInstance> &instance);

// Seconds since 1970 on the clock of the scheduler, the iterations and the
// check runs: a test's own when it set one (SetAIOperatorClock).
int64_t AIOperatorClockNow();


// Every column of ai_operator_instances, in the order the row constructor reads.
extern const wchar_t *const AI_OPERATOR_SELECT_QUERY;
// The statements that remove an operator's row, observations, checks and
// instruction history; failures are not reported.
void DeleteAIOperatorRows(uint32_t instanceId);
// The instruction history: its record counter from the table, a new record
// keeping the replaced text with the newest depth records kept (0 keeps
// all), and the records newest first.
void LoadAIInstructionRecordCounter();
void RecordAIInstructionChange(uint32_t instanceId, uint32_t iteration, time_t now, const std::string &previousText, size_t depth);
std::vector<AIInstructionRecord> ReadAIInstructionHistory(db_handle_t *hdb, uint32_t instanceId);
// Observations: the id counter from the table, and a new observation
// (severity 0 normal to 4 critical; body and references may be null) raised
// as SYS_AI_OPERATOR_OBSERVATION; its id, or -1 when it cannot be stored.
void LoadAIObservationCounter();
int64_t RecordAIOperatorObservation(const AIOperatorInstance &instance, int severity, const char *title, const char *body,
                                    const char *references, uint32_t objectId);
// True while the operator is in the registry.
bool IsAIOperatorRegistered(uint32_t id);
// Calls visit for every operator under the registry lock (the visitor may
// take an operator's lock, never the registry lock).
void ForEachRegisteredAIOperator(const std::function<void(const std::shared_ptr<AIOperatorInstance> &)> &visit);

// The source of an operator's events: the object when given, else the
// server's cluster object in a cluster, else the management node.
uint32_t AIOperatorEventSource(uint32_t objectId);
// The execution log's record counter from the table; the records are
// written by logExecution (status "C", "F", "S", "E" or "K").
void LoadAIOperatorExecutionLogCounter();
// The operators' system prompt: the built-in text and what server modules
// add, made once at start-up.
void BuildAIOperatorSystemPrompt();
const std::string &GetAIOperatorSystemPrompt();
// "record-observation", the model's way to record a finding.
void RegisterAIOperatorObservationFunction();
// After the operators are loaded: the system prompt, the model functions,
// the pool "AI-OPERATOR" and the scheduler thread, each made once.
void StartAIOperatorExecution();
// The pool "AI-OPERATOR" of iterations and check runs, made on first use.
ThreadPool *GetAIOperatorThreadPool();

// Empty when no operator has the id.
std::shared_ptr<AIOperatorInstance> GetAIOperatorInstance(uint32_t id);

// The "ai-operator" account, owner of operators whose request names none;
// 0xFFFFFFFF when the account does not exist.
uint32_t AIOperatorDefaultOwner();

// RCC_SUCCESS for an enabled user (not a group, not the system account)
// with the AI assistant right; RCC_ACCOUNT_DISABLED or RCC_INVALID_USER_ID.
uint32_t ValidateAIOperatorOwner(uint32_t owner);

// The owner rules of creation and of a change of owner: the user may name
// itself, the "ai-operator" account or, with the right to manage users, any
// user (else RCC_ACCESS_DENIED); the owner must be an enabled user with the
// AI assistant right.
uint32_t CheckAIOperatorOwner(uint32_t owner, uint32_t userId);

// Readers of optional request members: false when the member has the wrong
// type; an absent member leaves *present false, a null one reads as empty or 0.
bool ReadAIOptionalString(json_t *request, const char *key, bool *present, std::string *value);
bool ReadAIOptionalCount(json_t *request, const char *key, bool *present, uint32_t *value);
bool ReadAIOptionalBoolean(json_t *request, const char *key, bool *present, bool *value);

// The text columns of the operators' rows: a UTF-8 bind, and the columns
// read as UTF-8 or wide text (empty for null).
void BindAIText(db_statement_t *statement, int position, const std::string &text);
std::string AIUtf8Column(db_result_t *result, int row, int column);
std::wstring AIWideColumn(db_result_t *result, int row, int column);

// UTF-8 text of the requests and wide text of the records.
std::wstring AIWideText(const std::string &text);
std::string AIUtf8Text(const std::wstring &text);
