// The AI operator store: the registry of operators in memory, their
// creation, change, reset and deletion, the history of their standing
// instructions and their message form.
#include "ovcore-ai.h"
#include "ai-operator-instance.h"
#include "ovcore-ai-operators.h"
#include "ovcore-kernel-configvars.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace
{
// Keeps the AI operators in one map by id and applies each request to them, saving the result to
// the database. The free functions find an operator under the registry lock, release that lock and
// then call the operator's method, which works under the operator's own lock. Because the map
// hands out shared pointers, a deleted operator lives on for as long as a caller still holds it. A
// new operator enters the map only after its first save has succeeded. At startup the stored
// operators are loaded before execution starts.
constexpr size_t MAX_MODEL_SLOT_BYTES = 63;
// A lower bound, not a default: a smaller minimum interval is raised to it silently, not refused.
constexpr uint32_t LEAST_MIN_INTERVAL = 60;

// Guards the map only, not the fields of the operators in it. It is not recursive, so code that
// holds it must not call a function here that takes it again.
std::mutex s_registryLock;
std::map<uint32_t, std::shared_ptr<AIOperatorInstance>> s_registry;
// Highest id given out so far. It only grows while operators are created, so the id of a deleted
// operator is not given out again.
std::atomic<uint32_t> s_lastInstanceId{0};

// Cuts the text to at most limit bytes without splitting a UTF-8 character;
// true when it was cut.
bool CutUtf8(std::string *text, size_t limit)
{
   if (text->size() <= limit)
      return false;
   // Steps back while the first dropped byte is a continuation byte (10xxxxxx). With a limit of 63
   // and 62 letters followed by a two-byte character, byte 63 is a continuation and byte 62 is a
   // lead byte, so the cut falls at 62 and the whole character goes.
   size_t cut = limit;
   while ((cut > 0) && ((static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80))
      cut--;
   text->resize(cut);
   return true;
}

// The request's members, read and validated before any is applied.
struct OperatorChanges
{
   // Each flag tells whether the request held the member. The flags and values have no initial
   // value, so they mean something only after read() has returned true.
   bool hasName, hasDescription, hasScope, hasPersona, hasInstructions, hasLocked, hasOwner, hasSlot;
   bool hasMin, hasMax, hasBudget, hasRetention, hasMaxRecords, hasEnabled;
   std::string name, description, scope, persona, instructions, slot;
   bool locked, enabled;
   uint32_t owner, minInterval, maxInterval, budget, retention, maxRecords;

   bool read(json_t *request)
   {
      // Stops at the first member that is refused, leaving the later ones unread, so nothing here
      // may be used after false. A name may be absent, but not present and empty.
      return ReadAIOptionalString(request, "name", &hasName, &name) && (!hasName || !name.empty()) &&
             ReadAIOptionalString(request, "description", &hasDescription, &description) &&
             ReadAIOptionalString(request, "scopeFilter", &hasScope, &scope) &&
             ReadAIOptionalString(request, "personaPrompt", &hasPersona, &persona) &&
             ReadAIOptionalString(request, "instructions", &hasInstructions, &instructions) &&
             ReadAIOptionalBoolean(request, "instructionsLocked", &hasLocked, &locked) &&
             ReadAIOptionalCount(request, "ownerUserId", &hasOwner, &owner) &&
             ReadAIOptionalString(request, "modelSlot", &hasSlot, &slot) &&
             ReadAIOptionalCount(request, "minInterval", &hasMin, &minInterval) &&
             ReadAIOptionalCount(request, "maxInterval", &hasMax, &maxInterval) &&
             ReadAIOptionalCount(request, "dailyTokenBudget", &hasBudget, &budget) &&
             ReadAIOptionalCount(request, "observationRetentionDays", &hasRetention, &retention) &&
             ReadAIOptionalCount(request, "observationMaxRecords", &hasMaxRecords, &maxRecords) &&
             ReadAIOptionalBoolean(request, "enabled", &hasEnabled, &enabled);
   }
};

std::wstring Cut(const std::wstring &text, size_t length)
{
   return text.substr(0, length);
}
} // namespace

// The id is taken here, before the request is validated, so a creation refused later leaves a gap
// in the ids.
AIOperatorInstance::AIOperatorInstance(const std::wstring &name, uint32_t ownerUserId)
    : m_id(++s_lastInstanceId), m_name(Cut(name, AI_OPERATOR_MAX_NAME_LENGTH)), m_ownerUserId(ownerUserId), m_created(AIOperatorClockNow()),
      m_modified(m_created)
{
}

// Works in two stages: everything that can refuse the request comes first, then the fields are
// assigned. A refused request therefore changes nothing, while a failed save leaves the new values
// in place.
uint32_t AIOperatorInstance::modifyFromJSON(json_t *request, uint32_t userId)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   OperatorChanges changes;
   if (!changes.read(request))
      return RCC_INVALID_ARGUMENT;
   // Sending back the present owner needs no permission, so a client may return the whole operator
   // unchanged in this respect. It also spares a new operator a second check, as its owner was
   // checked before it was built.
   if (changes.hasOwner && (changes.owner != m_ownerUserId))
   {
      uint32_t rcc = CheckAIOperatorOwner(changes.owner, userId);
      if (rcc == RCC_ACCESS_DENIED)
         ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\": user [%u] is not allowed to set user [%u] as owner", m_id,
                         m_name.c_str(), userId, changes.owner);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   // The limits are checked as they will be after the change, mixing new and stored values. A
   // request with minimum 30 and maximum 45 gives 60 and 45 and is refused; minimum 30 alone with
   // a stored maximum of 3600 gives 60 and 3600.
   uint32_t minInterval = std::max(changes.hasMin ? changes.minInterval : m_minInterval, LEAST_MIN_INTERVAL);
   uint32_t maxInterval = changes.hasMax ? changes.maxInterval : m_maxInterval;
   if (maxInterval < minInterval)
      return RCC_INVALID_ARGUMENT;

   time_t now = AIOperatorClockNow();
   if (changes.hasName)
      m_name = Cut(AIWideText(changes.name), AI_OPERATOR_MAX_NAME_LENGTH);
   if (changes.hasDescription)
      m_description = Cut(AIWideText(changes.description), AI_OPERATOR_MAX_DESCRIPTION_LENGTH);
   if (changes.hasScope)
      m_scopeFilter = changes.scope;
   if (changes.hasPersona)
      m_personaPrompt = changes.persona;
   if (changes.hasLocked)
      m_instructionsLocked = changes.locked;
   if (changes.hasInstructions)
      setInstructions(changes.instructions.c_str(), now);
   if (changes.hasOwner && (changes.owner != m_ownerUserId))
   {
      // Logged before the assignment, since the message needs the old owner.
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\" owner changed from user [%u] to user [%u]", m_id, m_name.c_str(),
                      m_ownerUserId, changes.owner);
      m_ownerUserId = changes.owner;
   }
   if (changes.hasSlot)
   {
      m_modelSlot = changes.slot;
      // The limit counts UTF-8 bytes, unlike those of the name and description, which count wide
      // characters.
      CutUtf8(&m_modelSlot, MAX_MODEL_SLOT_BYTES);
   }
   m_minInterval = minInterval;
   m_maxInterval = maxInterval;
   if (changes.hasBudget)
      m_dailyTokenBudget = changes.budget;
   if (changes.hasRetention)
      m_observationRetentionDays = changes.retention;
   if (changes.hasMaxRecords)
      m_observationMaxRecords = changes.maxRecords;
   // Applied only on a real change, so repeating "enabled": true does not clear the failure count
   // or bring the next run forward.
   if (changes.hasEnabled && (changes.enabled != m_enabled))
      applyEnabled(changes.enabled, now);
   m_modified = now;
   // A refused write keeps the change in memory for the next save.
   return saveToDatabase() ? RCC_SUCCESS : RCC_DB_FAILURE;
}

void AIOperatorInstance::setEnabled(bool enabled)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   if (m_enabled == enabled)
      return;
   applyEnabled(enabled, AIOperatorClockNow());
   saveToDatabase();
}

// Takes no lock and saves nothing; the caller holds m_lock and saves afterwards. Disabling leaves
// the failure count and the next run time as they were.
void AIOperatorInstance::applyEnabled(bool enabled, time_t now)
{
   m_enabled = enabled;
   m_modified = now;
   if (enabled)
   {
      // Runs at the scheduler's next pass with a clean failure count.
      m_consecutiveFailures = 0;
      m_nextExecutionTime = now;
   }
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\" %ls", m_id, m_name.c_str(), enabled ? L"enabled" : L"disabled");
}

void AIOperatorInstance::resetMemento()
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   time_t now = AIOperatorClockNow();
   // Comes before the iteration is set to zero, so the history entry for the old instructions
   // carries the iteration in which they were dropped.
   setInstructions("", now);
   m_memento.clear();
   m_watchList.clear();
   m_currentFocus.clear();
   m_iteration = 0;
   m_modified = now;
   saveToDatabase();
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\" accumulated state reset", m_id, m_name.c_str());
}

// Returns 0 when the text fitted and otherwise the length kept in bytes: 9000 ASCII characters
// under the default limit give 8192. The caller must hold m_lock and save the operator itself. A
// null text clears the instructions.
uint32_t AIOperatorInstance::setInstructions(const char *text, time_t now)
{
   std::string newText = (text != nullptr) ? text : "";
   uint32_t cutLength = 0;
   // A configured size of zero or below switches the limit off.
   size_t limit = static_cast<size_t>(std::max(ConfigReadInt(L"AIOperator.Instructions.MaxSize", 8192), 0));
   if ((limit != 0) && CutUtf8(&newText, limit))
      cutLength = static_cast<uint32_t>(newText.size());
   // Compared after the cut, so a long text that shortens to the present one adds no history
   // entry.
   if (newText == m_instructions)
      return cutLength;

   size_t depth = static_cast<size_t>(std::max(ConfigReadInt(L"AIOperator.Instructions.HistoryDepth", 20), 0));
   // Records the old text, so it must run before the assignment below.
   RecordAIInstructionChange(m_id, m_iteration, now, m_instructions, depth);
   m_instructions = newText;
   m_modified = now;
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 5, L"AI operator [%u] \"%ls\" standing instructions %ls (%d characters)", m_id, m_name.c_str(),
                   m_instructions.empty() ? L"cleared" : L"updated", static_cast<int>(m_instructions.size()));
   return cutLength;
}

std::shared_ptr<AIOperatorInstance> GetAIOperatorInstance(uint32_t id)
{
   std::lock_guard<std::mutex> lock(s_registryLock);
   auto it = s_registry.find(id);
   return (it != s_registry.end()) ? it->second : nullptr;
}

// Copies the pointers so that callers can walk the operators, in order of id, without holding the
// registry lock.
std::vector<std::shared_ptr<AIOperatorInstance>> GetAIOperatorInstances()
{
   std::lock_guard<std::mutex> lock(s_registryLock);
   std::vector<std::shared_ptr<AIOperatorInstance>> snapshot;
   snapshot.reserve(s_registry.size());
   for (const auto &entry : s_registry)
      snapshot.push_back(entry.second);
   return snapshot;
}

uint32_t CreateAIOperatorInstance(json_t *request, uint32_t userId, uint32_t *id)
{
   json_t *name = json_object_get(request, "name");
   if (!json_is_string(name) || (*json_string_value(name) == 0))
      return RCC_INVALID_ARGUMENT;
   uint32_t owner;
   bool hasOwner;
   if (!ReadAIOptionalCount(request, "ownerUserId", &hasOwner, &owner))
      return RCC_INVALID_ARGUMENT;
   if (!hasOwner)
      owner = AIOperatorDefaultOwner();
   uint32_t rcc = CheckAIOperatorOwner(owner, userId);
   if (rcc == RCC_ACCESS_DENIED)
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4,
                      L"Cannot create AI operator instance \"%hs\": user [%u] is not allowed to set user [%u] as owner",
                      json_string_value(name), userId, owner);
   else if (rcc != RCC_SUCCESS)
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"Cannot create AI operator instance \"%hs\": owner user [%u] is not valid (RCC=%u)",
                      json_string_value(name), owner, rcc);
   if (rcc != RCC_SUCCESS)
      return rcc;

   // Until it is put in the map no other thread can find the operator, so a failure from here on
   // needs no removal from the registry.
   auto instance = std::make_shared<AIOperatorInstance>(AIWideText(json_string_value(name)), owner);
   rcc = instance->modifyFromJSON(request, userId);
   // The change stayed in memory only, and this object is about to be dropped, so any rows written
   // before the failure are removed.
   if (rcc == RCC_DB_FAILURE)
      DeleteAIOperatorRows(instance->getId());
   if (rcc != RCC_SUCCESS)
      return rcc;
   // An operator starts enabled unless the request says something about it. This is a second save,
   // after the one in modifyFromJSON.
   if (json_object_get(request, "enabled") == nullptr)
      instance->setEnabled(true);
   {
      std::lock_guard<std::mutex> lock(s_registryLock);
      s_registry.emplace(instance->getId(), instance);
   }
   // Stored so that the id of a deleted newest operator is not reused after a restart, when no row
   // would show it any more.
   ConfigWriteInt(L"AIOperator.LastInstanceId", static_cast<int32_t>(s_lastInstanceId.load()), true, false);
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"Created AI operator instance [%u] \"%ls\"", instance->getId(), instance->getName().c_str());
   if (id != nullptr)
      *id = instance->getId();
   return RCC_SUCCESS;
}

uint32_t ModifyAIOperatorInstance(uint32_t id, json_t *request, uint32_t userId)
{
   auto instance = GetAIOperatorInstance(id);
   return (instance != nullptr) ? instance->modifyFromJSON(request, userId) : RCC_NO_SUCH_AI_INSTANCE;
}

uint32_t DeleteAIOperatorInstance(uint32_t id)
{
   std::shared_ptr<AIOperatorInstance> instance;
   {
      std::lock_guard<std::mutex> lock(s_registryLock);
      auto it = s_registry.find(id);
      if (it == s_registry.end())
         return RCC_NO_SUCH_AI_INSTANCE;
      // Keeps the operator alive past the erase, for the log line below and for a run still in
      // progress.
      instance = it->second;
      s_registry.erase(it);
   }
   // Runs after the erase, so a run that ends later finds its id gone and removes the rows it
   // wrote meanwhile.
   DeleteAIOperatorRows(id);
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"Deleted AI operator instance [%u] \"%ls\"", id, instance->getName().c_str());
   return RCC_SUCCESS;
}

uint32_t ResetAIOperatorInstanceMemento(uint32_t id)
{
   auto instance = GetAIOperatorInstance(id);
   if (instance == nullptr)
      return RCC_NO_SUCH_AI_INSTANCE;
   instance->resetMemento();
   return RCC_SUCCESS;
}

uint32_t SetAIOperatorInstanceEnabled(uint32_t id, bool enabled)
{
   auto instance = GetAIOperatorInstance(id);
   if (instance == nullptr)
      return RCC_NO_SUCH_AI_INSTANCE;
   instance->setEnabled(enabled);
   return RCC_SUCCESS;
}

bool IsAIOperatorRegistered(uint32_t id)
{
   std::lock_guard<std::mutex> lock(s_registryLock);
   return s_registry.count(id) != 0;
}

// The callback runs under the registry lock. It must not look up, create or delete operators,
// which would lock the same mutex twice on one thread.
void ForEachRegisteredAIOperator(const std::function<void(const std::shared_ptr<AIOperatorInstance> &)> &visit)
{
   std::lock_guard<std::mutex> lock(s_registryLock);
   for (const auto &entry : s_registry)
      visit(entry.second);
}

void AIOperatorInstance::clearExecutingState()
{
   // Under the registry lock, so a deletion either sees the run over or
   // leaves its rows to be removed here.
   std::lock_guard<std::mutex> lock(s_registryLock);
   m_executing = false;
   if (s_registry.count(m_id) == 0)
      DeleteAIOperatorRows(m_id);
}

void LoadAIOperatorInstances()
{
   s_lastInstanceId = static_cast<uint32_t>(ConfigReadInt(L"AIOperator.LastInstanceId", 0));
   // This value means that there is no default owner. Loading goes on, as stored operators bring
   // their own.
   if (AIOperatorDefaultOwner() == 0xFFFFFFFF)
      ovlog_write_tag(OVLOG_WARNING, AI_OPERATOR_DEBUG_TAG,
                      L"AI operator account \"%ls\" not found, new AI operator instances must be assigned an owner explicitly",
                      AI_OPERATOR_ACCOUNT_NAME);
   LoadAIInstructionRecordCounter();
   LoadAIObservationCounter();
   LoadAIOperatorExecutionLogCounter();

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, AI_OPERATOR_SELECT_QUERY);
   if (result != nullptr)
   {
      std::lock_guard<std::mutex> lock(s_registryLock);
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
      {
         auto instance = std::make_shared<AIOperatorInstance>(result, row);
         // The stored counter may lag behind the rows; with a counter of 5 and a row with id 9,
         // the next operator gets 10.
         if (instance->getId() > s_lastInstanceId)
            s_lastInstanceId = instance->getId();
         s_registry[instance->getId()] = instance;
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

// The order matters: execution starts last, so it finds the registry filled.
void InitAIOperators()
{
   LoadAIOperatorInstances();
   LoadAIOperatorChecks();
   StartAIOperatorExecution();
}
