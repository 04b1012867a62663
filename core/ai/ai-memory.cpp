// The AI memory store: entries by id in memory and in ai_memory, the write
// and read rules, the limits, and the create, modify and delete operations
// with their result codes and texts. The database is written before the
// map changes, so both agree after every operation that succeeded.
#include "ai-record-ids.h"
#include "ovcore-ai-chats.h"
#include "ovcore-ai-memory.h"
#include "ovcore-ai.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-security-users.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <map>

namespace
{
constexpr wchar_t MEMORY_DEBUG_TAG[] = L"ai.memory";
constexpr uint32_t ENTRY_FIELD_STRIDE = 20;
constexpr size_t MEMORY_TITLE_LIMIT = 127;

WritePreferringRWLock s_storeLock;
std::map<uint32_t, std::shared_ptr<AIMemoryEntry>> s_entries;
std::atomic<uint32_t> s_lastEntryId{0};
AICounterLoader s_memoryCounter;

void LoadMemoryCounter()
{
   s_lastEntryId = std::max(static_cast<uint32_t>(ConfigReadInt(L"AI.Memory.LastEntryId", 0)),
                            static_cast<uint32_t>(ReadLargestAIRecordId(L"SELECT max(id) FROM ai_memory")));
}

const char LOCK_REQUIRES_RIGHT[] = "Locking memory entries requires \"Manage AI memory\" right";
const char LOCKED_FOR_MODEL[] = "Entry is locked by administrator and cannot be changed by the model";
const char LOCK_CHANGE_REQUIRES_RIGHT[] = "Changing lock state of memory entry requires \"Manage AI memory\" right";

void SetMemoryErrorText(std::string *target, const std::string &text)
{
   if (target != nullptr)
      *target = text;
}

bool MayManageMemory(uint32_t userId)
{
   return (userId == 0) || ((GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_MANAGE_AI_MEMORY) != 0);
}

bool SameMemoryTitle(const std::string &a, const std::string &b)
{
   if (a.size() != b.size())
      return false;
   for (size_t i = 0; i < a.size(); i++)
      if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
         return false;
   return true;
}

uint32_t CheckWriteAccess(AIMemoryScope scope, uint32_t scopeId, uint32_t userId)
{
   if (MayManageMemory(userId))
      return RCC_SUCCESS;
   if (scope == AI_MEMORY_SCOPE_ENVIRONMENT)
      return RCC_ACCESS_DENIED;
   if (scope == AI_MEMORY_SCOPE_USER)
      return (scopeId == userId) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
   std::shared_ptr<NetObj> object = FindObjectById(scopeId);
   if (object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   return object->checkAccessRights(userId, OBJECT_ACCESS_MODIFY) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}

uint32_t ValidateEntry(AIMemoryScope scope, const char *title, const char *content, std::string *errorMessage)
{
   if ((title != nullptr) && ((*title == 0) || (strlen(title) > MEMORY_TITLE_LIMIT)))
   {
      SetMemoryErrorText(errorMessage, "Title must be between 1 and 127 bytes long");
      return RCC_INVALID_ARGUMENT;
   }
   uint32_t limit = (scope == AI_MEMORY_SCOPE_OBJECT) ? ConfigReadULong(L"AI.Memory.ObjectMaxSize", 8192)
                    : (scope == AI_MEMORY_SCOPE_USER) ? ConfigReadULong(L"AI.Memory.UserMaxSize", 8192)
                                                      : ConfigReadULong(L"AI.Memory.EnvironmentMaxSize", 16384);
   if ((content != nullptr) && (limit != 0) && (strlen(content) > limit))
   {
      SetMemoryErrorText(errorMessage, "Content is too long (maximum " + std::to_string(limit) + " bytes)");
      return RCC_INVALID_ARGUMENT;
   }
   return RCC_SUCCESS;
}

// Caller holds the store lock.
std::shared_ptr<AIMemoryEntry> FindSameTitle(AIMemoryScope scope, uint32_t scopeId, const std::string &title, uint32_t exceptId)
{
   for (const auto &[id, entry] : s_entries)
      if ((id != exceptId) && (entry->getScope() == scope) && (entry->getScopeId() == scopeId) && SameMemoryTitle(entry->getTitle(), title))
         return entry;
   return nullptr;
}

uint32_t RefuseTitle(const AIMemoryEntry &existing, std::string *errorMessage)
{
   SetMemoryErrorText(errorMessage, "Entry with this title already exists (ID " + std::to_string(existing.getId()) + ")");
   return RCC_EVENT_NAME_EXISTS;
}

// A chat in which no person takes part (AI tasks, AI operators, delegated
// work) may have read outside text: what its model writes waits for review.
bool WrittenUnattended()
{
   Chat *chat = GetCurrentAIChat();
   return (chat != nullptr) && !chat->isInteractive();
}

template <typename Filter> std::vector<std::shared_ptr<AIMemoryEntry>> CollectEntries(Filter filter)
{
   std::vector<std::shared_ptr<AIMemoryEntry>> entries;
   s_storeLock.readLock();
   for (const auto &[id, entry] : s_entries)
      if (filter(*entry))
         entries.push_back(entry);
   s_storeLock.unlock();
   return entries;
}

std::vector<std::shared_ptr<AIMemoryEntry>> ReadableOf(std::vector<std::shared_ptr<AIMemoryEntry>> entries, uint32_t userId)
{
   std::erase_if(entries, [userId](const std::shared_ptr<AIMemoryEntry> &entry) { return !CanReadAIMemoryEntry(*entry, userId); });
   return entries;
}

json_t *EntriesAsJson(const std::vector<std::shared_ptr<AIMemoryEntry>> &entries)
{
   json_t *list = json_array();
   for (const auto &entry : entries)
      json_array_append_new(list, entry->toJson());
   return list;
}

// The checks of a change or deletion before the store is locked: the
// entry (given back when found), the write rule, and the lock that holds
// the model back. The model never acts for user 0.
uint32_t CheckEntryChange(uint32_t id, bool byModel, uint32_t userId, std::shared_ptr<AIMemoryEntry> *entry, bool *lockedForModel)
{
   *lockedForModel = false;
   if (byModel && (userId == 0))
      return RCC_ACCESS_DENIED;
   *entry = GetAIMemoryEntry(id);
   if (*entry == nullptr)
      return RCC_NO_SUCH_LOG_RECORD;
   uint32_t rcc = CheckWriteAccess((*entry)->getScope(), (*entry)->getScopeId(), userId);
   if (rcc != RCC_SUCCESS)
      return rcc;
   *lockedForModel = byModel && (*entry)->isLocked();
   return *lockedForModel ? RCC_ACCESS_DENIED : RCC_SUCCESS;
}

const char *MemoryActor(bool byModel)
{
   return byModel ? "model" : "user";
}
} // namespace

bool CanReadAIMemoryEntry(const AIMemoryEntry &entry, uint32_t userId)
{
   if ((userId == 0) || (entry.getScope() == AI_MEMORY_SCOPE_ENVIRONMENT))
      return true;
   if (entry.getScope() == AI_MEMORY_SCOPE_OBJECT)
   {
      std::shared_ptr<NetObj> object = FindObjectById(entry.getScopeId());
      if ((object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         return true;
   }
   else if ((entry.getScope() == AI_MEMORY_SCOPE_USER) && (entry.getScopeId() == userId))
   {
      return true;
   }
   return MayManageMemory(userId);
}

uint32_t CreateAIMemoryEntry(AIMemoryScope scope, uint32_t scopeId, const char *title, const char *content, bool lock, bool byModel,
                             uint32_t userId, uint32_t *id, std::string *errorMessage)
{
   if (title == nullptr)
      title = "";
   if (byModel && (userId == 0))
      return RCC_ACCESS_DENIED;
   if ((scope == AI_MEMORY_SCOPE_OBJECT) && (FindObjectById(scopeId) == nullptr))
      return RCC_INVALID_OBJECT_ID;
   if (scope == AI_MEMORY_SCOPE_USER)
   {
      wchar_t login[64];
      uint64_t rights;
      uint32_t rcc;
      if (((scopeId & GROUP_FLAG) != 0) || !ValidateUserId(scopeId, login, &rights, &rcc))
         return RCC_INVALID_USER_ID;
   }
   if (scope == AI_MEMORY_SCOPE_ENVIRONMENT)
      scopeId = 0;
   uint32_t rcc = CheckWriteAccess(scope, scopeId, userId);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (lock && !byModel && !MayManageMemory(userId))
   {
      SetMemoryErrorText(errorMessage, LOCK_REQUIRES_RIGHT);
      return RCC_ACCESS_DENIED;
   }
   rcc = ValidateEntry(scope, title, content, errorMessage);
   if (rcc != RCC_SUCCESS)
      return rcc;
   char sourceType = 'H';
   uint32_t sourceId = 0;
   bool pending = false;
   if (byModel)
   {
      rcc = ScreenAIMemoryEntry(scope, scopeId, title, content, userId, errorMessage);
      if (rcc != RCC_SUCCESS)
         return rcc;
      Chat *chat = GetCurrentAIChat();
      sourceType = (chat != nullptr) ? chat->getMemorySourceType() : 'C';
      sourceId = (chat != nullptr) ? chat->getMemorySourceId() : 0;
      pending = WrittenUnattended();
   }

   s_storeLock.writeLock();
   std::shared_ptr<AIMemoryEntry> existing = FindSameTitle(scope, scopeId, title, 0);
   if (existing != nullptr)
   {
      s_storeLock.unlock();
      return RefuseTitle(*existing, errorMessage);
   }
   s_memoryCounter.ensure(LoadMemoryCounter);
   uint32_t newId = ++s_lastEntryId;
   auto entry =
       std::make_shared<AIMemoryEntry>(newId, scope, scopeId, title, content, byModel, userId, sourceType, sourceId, time(nullptr));
   entry->setLocked(lock && !byModel);
   entry->setPending(pending);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = entry->insertIntoDatabase(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   if (!saved)
   {
      s_storeLock.unlock();
      return RCC_DB_FAILURE;
   }
   s_entries.emplace(newId, entry);
   s_storeLock.unlock();
   ConfigWriteInt(L"AI.Memory.LastEntryId", static_cast<int32_t>(s_lastEntryId.load()), true, false, true);
   if (id != nullptr)
      *id = newId;
   ovlog_debug_tag(MEMORY_DEBUG_TAG, 4, L"Memory entry [%u] \"%hs\" created in %hs scope (scope ID %u) by %hs on behalf of user [%u]",
                   newId, title, AIMemoryScopeName(scope), scopeId, MemoryActor(byModel), userId);
   return RCC_SUCCESS;
}

uint32_t ModifyAIMemoryEntry(uint32_t id, json_t *changes, bool byModel, uint32_t userId, std::string *errorMessage)
{
   std::shared_ptr<AIMemoryEntry> entry;
   bool lockedForModel;
   uint32_t rcc = CheckEntryChange(id, byModel, userId, &entry, &lockedForModel);
   if (rcc != RCC_SUCCESS)
   {
      if (lockedForModel)
         SetMemoryErrorText(errorMessage, LOCKED_FOR_MODEL);
      return rcc;
   }
   const char *title = json_string_value(json_object_get(changes, "title"));
   const char *content = json_string_value(json_object_get(changes, "content"));
   json_t *lockValue = byModel ? nullptr : json_object_get(changes, "locked");
   bool hasLock = json_is_boolean(lockValue);
   bool manager = !byModel && MayManageMemory(userId);
   rcc = ValidateEntry(entry->getScope(), title, content, errorMessage);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (byModel && ((title != nullptr) || (content != nullptr)))
   {
      rcc = ScreenAIMemoryEntry(entry->getScope(), entry->getScopeId(), (title != nullptr) ? title : entry->getTitle().c_str(),
                                (content != nullptr) ? content : entry->getContent().c_str(), userId, errorMessage);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }

   s_storeLock.writeLock();
   auto it = s_entries.find(id);
   if (it == s_entries.end())
   {
      s_storeLock.unlock();
      return RCC_NO_SUCH_LOG_RECORD;
   }
   entry = it->second;
   if (byModel && entry->isLocked())
   {
      s_storeLock.unlock();
      SetMemoryErrorText(errorMessage, LOCKED_FOR_MODEL);
      return RCC_ACCESS_DENIED;
   }
   if (hasLock && (json_is_true(lockValue) != entry->isLocked()) && !manager)
   {
      s_storeLock.unlock();
      SetMemoryErrorText(errorMessage, LOCK_CHANGE_REQUIRES_RIGHT);
      return RCC_ACCESS_DENIED;
   }
   std::shared_ptr<AIMemoryEntry> existing =
       (title != nullptr) ? FindSameTitle(entry->getScope(), entry->getScopeId(), title, id) : nullptr;
   if (existing != nullptr)
   {
      s_storeLock.unlock();
      return RefuseTitle(*existing, errorMessage);
   }
   auto copy = std::make_shared<AIMemoryEntry>(*entry);
   if ((title != nullptr) || (content != nullptr))
      copy->update(title, content, time(nullptr));
   if (hasLock)
      copy->setLocked(json_is_true(lockValue));
   // A manager's change is the review a pending note waits for; the model
   // writing unattended puts a note back under review.
   if (manager)
      copy->setPending(false);
   else if (byModel && WrittenUnattended())
      copy->setPending(true);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = copy->updateInDatabase(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   if (!saved)
   {
      s_storeLock.unlock();
      ovlog_write_tag(OVLOG_ERROR, MEMORY_DEBUG_TAG, L"Cannot save memory entry [%u] to database", id);
      return RCC_DB_FAILURE;
   }
   it->second = copy;
   s_storeLock.unlock();
   ovlog_debug_tag(MEMORY_DEBUG_TAG, 4, L"Memory entry [%u] \"%hs\" modified by %hs on behalf of user [%u]", id, copy->getTitle().c_str(),
                   MemoryActor(byModel), userId);
   return RCC_SUCCESS;
}

uint32_t DeleteAIMemoryEntry(uint32_t id, bool byModel, uint32_t userId)
{
   std::shared_ptr<AIMemoryEntry> entry;
   bool lockedForModel;
   uint32_t rcc = CheckEntryChange(id, byModel, userId, &entry, &lockedForModel);
   if (rcc != RCC_SUCCESS)
      return rcc;

   s_storeLock.writeLock();
   auto it = s_entries.find(id);
   if (it == s_entries.end())
   {
      s_storeLock.unlock();
      return RCC_NO_SUCH_LOG_RECORD;
   }
   if (byModel && it->second->isLocked())
   {
      s_storeLock.unlock();
      return RCC_ACCESS_DENIED;
   }
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM ai_memory WHERE id=?");
   bool deleted = false;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
      deleted = DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (!deleted)
   {
      s_storeLock.unlock();
      ovlog_write_tag(OVLOG_ERROR, MEMORY_DEBUG_TAG, L"Cannot delete memory entry [%u] from database", id);
      return RCC_DB_FAILURE;
   }
   std::string title = it->second->getTitle();
   s_entries.erase(it);
   s_storeLock.unlock();
   ovlog_debug_tag(MEMORY_DEBUG_TAG, 4, L"Memory entry [%u] \"%hs\" deleted by %hs on behalf of user [%u]", id, title.c_str(),
                   MemoryActor(byModel), userId);
   return RCC_SUCCESS;
}

std::shared_ptr<AIMemoryEntry> GetAIMemoryEntry(uint32_t id)
{
   s_storeLock.readLock();
   auto it = s_entries.find(id);
   std::shared_ptr<AIMemoryEntry> entry = (it != s_entries.end()) ? it->second : nullptr;
   s_storeLock.unlock();
   return entry;
}

bool DeleteAIMemoryEntriesByScope(db_handle_t *hdb, AIMemoryScope scope, uint32_t scopeId)
{
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM ai_memory WHERE scope_type=? AND scope_id=?");
   if (statement == nullptr)
      return false;
   wchar_t scopeText[2] = {static_cast<wchar_t>(L'0' + scope), 0};
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, scopeText, DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, scopeId);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   if (!success)
      return false;
   s_storeLock.writeLock();
   size_t removed = std::erase_if(s_entries, [&](const auto &item)
                                  { return (item.second->getScope() == scope) && (item.second->getScopeId() == scopeId); });
   s_storeLock.unlock();
   if (removed > 0)
      ovlog_debug_tag(MEMORY_DEBUG_TAG, 4, L"%d memory entries of %hs scope (scope ID %u) deleted", static_cast<int>(removed),
                      AIMemoryScopeName(scope), scopeId);
   return true;
}

std::vector<std::shared_ptr<AIMemoryEntry>> GetAIMemoryEntries()
{
   return CollectEntries([](const AIMemoryEntry &) { return true; });
}

std::vector<std::shared_ptr<AIMemoryEntry>> GetAIMemoryEntries(AIMemoryScope scope, uint32_t scopeId)
{
   return CollectEntries([scope, scopeId](const AIMemoryEntry &entry)
                         { return (entry.getScope() == scope) && (entry.getScopeId() == scopeId); });
}

json_t *GetAIMemoryEntriesAsJson(uint32_t userId)
{
   return EntriesAsJson(ReadableOf(GetAIMemoryEntries(), userId));
}

json_t *GetAIMemoryEntriesAsJson(uint32_t userId, AIMemoryScope scope, uint32_t scopeId)
{
   return EntriesAsJson(ReadableOf(GetAIMemoryEntries(scope, scopeId), userId));
}

void FillAIMemoryListMessage(OVCPMessage *msg, uint32_t userId)
{
   uint32_t fieldId = VID_LIST_BASE;
   std::vector<std::shared_ptr<AIMemoryEntry>> entries = ReadableOf(GetAIMemoryEntries(), userId);
   for (const auto &entry : entries)
   {
      entry->fillMessage(msg, fieldId);
      fieldId += ENTRY_FIELD_STRIDE;
   }
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(entries.size()));
}

void InitAIMemory()
{
   s_memoryCounter.reload(LoadMemoryCounter);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT id,scope_type,scope_id,title,content,created_by,source_user_id,source_type,source_id,"
                                       L"created_at,updated_at,locked,pending FROM ai_memory");
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      s_storeLock.writeLock();
      s_entries.clear();
      for (int i = 0; i < count; i++)
      {
         auto entry = std::make_shared<AIMemoryEntry>(result, i);
         if (entry->getId() > s_lastEntryId)
            s_lastEntryId = entry->getId();
         s_entries[entry->getId()] = entry;
      }
      s_storeLock.unlock();
      DBFreeResult(result);
      ovlog_debug_tag(MEMORY_DEBUG_TAG, 2, L"%d memory entries loaded", count);
   }
   DBConnectionPoolReleaseConnection(hdb);
   RegisterAIMemoryTools();
}
