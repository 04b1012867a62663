// The AI assistant's memory entries in memory: created, changed, listed and
// deleted under the access rules of the header, and dropped per scope when
// their user or object goes.
#include "ovcore-ai.h"
#include "ovcore-ai-memory.h"
#include "ovcore-ai-rights.h"
#include "ovcore-security-system-rights.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <map>
#include <mutex>

namespace
{
struct MemoryEntry
{
   int scope;
   uint32_t scopeId;
   std::string title;
   std::string content;
   bool locked;
   uint32_t creator;
};

constexpr uint32_t ENTRY_FIELD_STRIDE = 10;

std::mutex s_entriesLock;
std::map<uint32_t, MemoryEntry> s_entries;
uint32_t s_lastEntryId = 0;

bool MayManageMemory(uint32_t userId)
{
   return AIUserHasSystemRight(userId, SYSTEM_ACCESS_AI_CONFIGURATION);
}

bool MayRead(const MemoryEntry &entry, uint32_t userId, bool manager)
{
   if (manager || (entry.scope == AI_MEMORY_SCOPE_GLOBAL))
      return true;
   if (entry.scope == AI_MEMORY_SCOPE_USER)
      return entry.scopeId == userId;
   return entry.creator == userId;
}

bool MayChange(const MemoryEntry &entry, uint32_t userId, bool manager)
{
   return manager || (!entry.locked && (entry.creator == userId) && MayRead(entry, userId, manager));
}

// Caller holds the lock.
bool TitleTaken(const std::string &title, uint32_t exceptId)
{
   for (const auto &[id, entry] : s_entries)
      if ((id != exceptId) && (entry.title == title))
         return true;
   return false;
}

uint32_t RefuseTitle(const std::string &title, std::string *errorText)
{
   *errorText = "Memory entry with title \"" + title + "\" already exists";
   return RCC_INVALID_ARGUMENT;
}
} // namespace

bool DeleteAIMemoryEntriesByScope(db_handle_t *, int scopeType, uint32_t scopeId)
{
   std::lock_guard<std::mutex> lock(s_entriesLock);
   std::erase_if(s_entries, [&](const auto &item) { return (item.second.scope == scopeType) && (item.second.scopeId == scopeId); });
   return true;
}

void FillAIMemoryListMessage(OVCPMessage *message, uint32_t userId)
{
   bool manager = MayManageMemory(userId);
   std::lock_guard<std::mutex> lock(s_entriesLock);
   uint32_t count = 0;
   for (const auto &[id, entry] : s_entries)
   {
      if (!MayRead(entry, userId, manager))
         continue;
      uint32_t fieldId = VID_LIST_BASE + count * ENTRY_FIELD_STRIDE;
      message->setField(fieldId, id);
      message->setField(fieldId + 1, static_cast<int16_t>(entry.scope));
      message->setField(fieldId + 2, entry.scopeId);
      message->setFieldFromUtf8String(fieldId + 3, entry.title.c_str());
      message->setFieldFromUtf8String(fieldId + 4, entry.content.c_str());
      message->setField(fieldId + 5, entry.locked);
      message->setField(fieldId + 6, entry.creator);
      count++;
   }
   message->setField(VID_NUM_ELEMENTS, count);
}

uint32_t CreateAIMemoryEntry(int scope, uint32_t scopeId, const char *title, const char *content, bool locked, bool byModel,
                             uint32_t userId, uint32_t *id, std::string *errorText)
{
   if (locked && (byModel || !MayManageMemory(userId)))
      return RCC_ACCESS_DENIED;
   if (*title == 0)
   {
      *errorText = "Memory entry title is empty";
      return RCC_INVALID_ARGUMENT;
   }
   std::lock_guard<std::mutex> lock(s_entriesLock);
   if (TitleTaken(title, 0))
      return RefuseTitle(title, errorText);
   *id = ++s_lastEntryId;
   s_entries.emplace(*id, MemoryEntry{scope, scopeId, title, content, locked, userId});
   return RCC_SUCCESS;
}

uint32_t ModifyAIMemoryEntry(uint32_t id, json_t *changes, bool byModel, uint32_t userId, std::string *errorText)
{
   bool manager = !byModel && MayManageMemory(userId);
   std::lock_guard<std::mutex> lock(s_entriesLock);
   auto it = s_entries.find(id);
   if (it == s_entries.end())
      return RCC_INVALID_ARGUMENT;
   MemoryEntry &entry = it->second;
   json_t *locked = json_object_get(changes, "locked");
   if (!MayChange(entry, userId, manager) || ((locked != nullptr) && !manager))
      return RCC_ACCESS_DENIED;
   const char *title = json_string_value(json_object_get(changes, "title"));
   if ((title != nullptr) && TitleTaken(title, id))
      return RefuseTitle(title, errorText);
   if (title != nullptr)
      entry.title = title;
   const char *content = json_string_value(json_object_get(changes, "content"));
   if (content != nullptr)
      entry.content = content;
   if (locked != nullptr)
      entry.locked = json_is_true(locked);
   return RCC_SUCCESS;
}

uint32_t DeleteAIMemoryEntry(uint32_t id, bool byModel, uint32_t userId)
{
   bool manager = !byModel && MayManageMemory(userId);
   std::lock_guard<std::mutex> lock(s_entriesLock);
   auto it = s_entries.find(id);
   if (it == s_entries.end())
      return RCC_INVALID_ARGUMENT;
   if (!MayChange(it->second, userId, manager))
      return RCC_ACCESS_DENIED;
   s_entries.erase(it);
   return RCC_SUCCESS;
}

std::string BuildAIMemoryPromptBlock(int, uint32_t)
{
   return std::string();
}

// Nothing to start until this part of the assistant is stored and run.
void InitAIMemory() {}
