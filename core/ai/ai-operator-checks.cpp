// Standing checks of AI operators: scripts an operator keeps so the server
// can watch a condition without asking the model. They are created, changed
// and deleted by people and by the model (which cannot touch a locked
// check), kept in ai_operator_checks and compiled when their source
// changes.
#include "ai-operator-instance.h"
#include "ovcore-ai-operators.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovrcc.h>

#include <algorithm>

namespace
{
// Lets a caller store the reason and return the code in one statement; errorText may be null when
// the caller wants only the code.
uint32_t RefuseCheck(std::string *errorText, const char *reason, uint32_t rcc)
{
   if (errorText != nullptr)
      *errorText = reason;
   return rcc;
}

const wchar_t *Author(bool byModel)
{
   return byModel ? L"model" : L"user";
}
} // namespace

// Takes no lock itself: the caller must hold m_lock, and the index is valid only until the lock is
// released. Returns -1 when no check has the id.
int AIOperatorInstance::findCheckIndex(uint32_t checkId) const
{
   for (size_t i = 0; i < m_checks.size(); i++)
      if (m_checks[i]->id == checkId)
         return static_cast<int>(i);
   return -1;
}

// Both numbers are taken under one lock, so they describe the same list. A caller that needs only
// the total passes null.
int AIOperatorInstance::getCheckCount(int *enabledCount) const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   if (enabledCount != nullptr)
      *enabledCount = static_cast<int>(
          std::count_if(m_checks.begin(), m_checks.end(), [](const std::shared_ptr<AIOperatorCheck> &check) { return check->enabled; }));
   return static_cast<int>(m_checks.size());
}

// Neither saves the check nor tests the limit, so an operator may hold more checks than the
// setting allows; createCheck then refuses new ones until enough are deleted.
void AIOperatorInstance::addLoadedCheck(const std::shared_ptr<AIOperatorCheck> &check)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   m_checks.push_back(check);
}

uint32_t AIOperatorInstance::createCheck(json_t *request, bool byModel, uint32_t *checkId, std::string *errorText)
{
   // jansson returns a borrowed reference, or null for a missing key, and json_is_string is false
   // for null. A missing name, one of another type and an empty one therefore get the same
   // refusal.
   json_t *name = json_object_get(request, "name");
   if (!json_is_string(name) || (*json_string_value(name) == 0))
      return RefuseCheck(errorText, "name is required", RCC_INVALID_ARGUMENT);
   json_t *source = json_object_get(request, "source");
   if (!json_is_string(source) || (*json_string_value(source) == 0))
      return RefuseCheck(errorText, "source is required", RCC_INVALID_ARGUMENT);

   // Held from the count to the append, so two requests at once cannot both take the last free
   // place.
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   int32_t limit = ConfigReadInt(L"AIOperator.Checks.MaxPerInstance", 32);
   // With the default of 32, the 33rd check is refused. A limit of zero or less means no limit,
   // and testing that first keeps a negative value from being cast to a huge size.
   if ((limit >= 1) && (m_checks.size() >= static_cast<size_t>(limit)))
      return RefuseCheck(errorText, "check limit for this instance is reached; delete a check that is no longer needed first",
                         RCC_RESOURCE_NOT_AVAILABLE);
   // The new check stays out of m_checks until its settings are accepted and its row is written,
   // so a failure at either step leaves the operator's list unchanged.
   auto check = std::make_shared<AIOperatorCheck>(m_id, byModel);
   uint32_t rcc = check->modifyFromJSON(request, byModel, m_ownerUserId, errorText);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (!check->saveToDatabase())
      return RCC_DB_FAILURE;
   m_checks.push_back(check);
   ConfigWriteInt(L"AIOperator.LastCheckId", static_cast<int32_t>(GetLastAICheckId()), true, false, true);
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\": standing check [%u] \"%ls\" created by %ls", m_id, m_name.c_str(),
                   check->id, check->name.c_str(), Author(byModel));
   if (checkId != nullptr)
      *checkId = check->id;
   return RCC_SUCCESS;
}

uint32_t AIOperatorInstance::modifyCheck(uint32_t checkId, json_t *request, bool byModel, std::string *errorText)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   int index = findCheckIndex(checkId);
   if (index < 0)
      return RCC_NO_SUCH_LOG_RECORD;
   AIOperatorCheck &check = *m_checks[index];
   // The caller's role is passed on with the request, and a refusal is returned as it stands,
   // before anything is written to the database.
   uint32_t rcc = check.modifyFromJSON(request, byModel, m_ownerUserId, errorText);
   if (rcc != RCC_SUCCESS)
      return rcc;
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\": standing check [%u] \"%ls\" modified by %ls", m_id, m_name.c_str(),
                   checkId, check.name.c_str(), Author(byModel));
   // A refused write keeps the change in memory for the next save.
   return check.saveToDatabase() ? RCC_SUCCESS : RCC_DB_FAILURE;
}

uint32_t AIOperatorInstance::deleteCheck(uint32_t checkId, bool byModel)
{
   // Declared outside the locked block so that the object outlives its removal from the list; the
   // database call and the log line below still use it.
   std::shared_ptr<AIOperatorCheck> check;
   {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      int index = findCheckIndex(checkId);
      if (index < 0)
         return RCC_NO_SUCH_LOG_RECORD;
      check = m_checks[index];
      if (byModel && check->locked)
         return RCC_ACCESS_DENIED;
      // Removed from the list before the row is deleted: a run that finishes later no longer finds
      // the check and skips its save, while a row saved earlier is deleted below.
      m_checks.erase(m_checks.begin() + index);
   }
   check->deleteFromDatabase();
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\": standing check [%u] \"%ls\" deleted by %ls", m_id,
                   getName().c_str(), checkId, check->name.c_str(), Author(byModel));
   return RCC_SUCCESS;
}

uint32_t CreateAIOperatorCheck(uint32_t instanceId, json_t *request, bool byModel, uint32_t *checkId, std::string *errorText)
{
   auto instance = GetAIOperatorInstance(instanceId);
   return (instance != nullptr) ? instance->createCheck(request, byModel, checkId, errorText) : RCC_NO_SUCH_AI_INSTANCE;
}

// An unknown operator and an unknown check give different codes: RCC_NO_SUCH_AI_INSTANCE here,
// RCC_NO_SUCH_LOG_RECORD from modifyCheck.
uint32_t ModifyAIOperatorCheck(uint32_t instanceId, uint32_t checkId, json_t *request, bool byModel, std::string *errorText)
{
   auto instance = GetAIOperatorInstance(instanceId);
   return (instance != nullptr) ? instance->modifyCheck(checkId, request, byModel, errorText) : RCC_NO_SUCH_AI_INSTANCE;
}

uint32_t DeleteAIOperatorCheck(uint32_t instanceId, uint32_t checkId, bool byModel)
{
   auto instance = GetAIOperatorInstance(instanceId);
   return (instance != nullptr) ? instance->deleteCheck(checkId, byModel) : RCC_NO_SUCH_AI_INSTANCE;
}
