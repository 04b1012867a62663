// The AI assistant's memory: short notes kept per scope (the environment, a
// user, an object) in table ai_memory, which chats receive as tagged blocks
// of their system prompt and the model reads and writes through its memory
// functions.
//
// Entries are immutable once stored: a change stores a new copy, so a
// reader keeps a consistent entry after the store's lock is released.
// Notes the model writes in a chat no person takes part in (AI tasks, AI
// operators) are kept pending: no prompt block and no recall shows them
// until a holder of "Manage AI memory" changes or confirms them through the
// memory change request.
//
// Thread-safety: any thread. One writer-preferring lock guards the store;
// screening and access checks run before the write lock is taken.
#pragma once

#include <ovjson.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct db_handle_t;
struct db_result_t;
class OVCPMessage;

enum AIMemoryScope : int
{
   AI_MEMORY_SCOPE_ENVIRONMENT = 0,
   AI_MEMORY_SCOPE_USER = 1,
   AI_MEMORY_SCOPE_OBJECT = 2
};
constexpr AIMemoryScope AI_MEMORY_SCOPE_GLOBAL = AI_MEMORY_SCOPE_ENVIRONMENT;

class AIMemoryEntry
{
 public:
   AIMemoryEntry(uint32_t id, AIMemoryScope scope, uint32_t scopeId, const char *title, const char *content, bool createdByModel,
                 uint32_t sourceUserId, char sourceType, uint32_t sourceId, int64_t timestamp);
   AIMemoryEntry(db_result_t *result, int row);

   void update(const char *title, const char *content, int64_t timestamp);
   bool insertIntoDatabase(db_handle_t *hdb) const;
   bool updateInDatabase(db_handle_t *hdb) const;
   json_t *toJson() const;
   // Thirteen fields from base: the twelve of the record, then the pending flag.
   void fillMessage(OVCPMessage *msg, uint32_t base) const;

   uint32_t getId() const { return m_id; }
   AIMemoryScope getScope() const { return m_scope; }
   uint32_t getScopeId() const { return m_scopeId; }
   const std::string &getTitle() const { return m_title; }
   const std::string &getContent() const { return m_content; }
   bool isCreatedByModel() const { return m_createdByModel; }
   uint32_t getSourceUserId() const { return m_sourceUserId; }
   char getSourceType() const { return m_sourceType; }
   uint32_t getSourceId() const { return m_sourceId; }
   int64_t getCreatedAt() const { return m_createdAt; }
   int64_t getUpdatedAt() const { return m_updatedAt; }
   bool isLocked() const { return m_locked; }
   bool isPending() const { return m_pending; }
   void setLocked(bool locked) { m_locked = locked; }
   void setPending(bool pending) { m_pending = pending; }

 private:
   uint32_t m_id;
   AIMemoryScope m_scope;
   uint32_t m_scopeId;
   std::string m_title;
   std::string m_content;
   bool m_createdByModel;
   uint32_t m_sourceUserId;
   char m_sourceType;
   uint32_t m_sourceId;
   int64_t m_createdAt;
   int64_t m_updatedAt;
   bool m_locked = false;
   bool m_pending = false;
};

const char *AIMemoryScopeName(AIMemoryScope scope);
bool AIMemoryScopeFromName(const char *name, AIMemoryScope *scope);
bool CanReadAIMemoryEntry(const AIMemoryEntry &entry, uint32_t userId);

// Result codes: RCC_ACCESS_DENIED, RCC_DB_FAILURE, RCC_INVALID_OBJECT_ID,
// RCC_INVALID_USER_ID, RCC_INVALID_ARGUMENT, RCC_EVENT_NAME_EXISTS (a title
// already in the scope) and RCC_NO_SUCH_LOG_RECORD (no such entry); texts
// go to errorMessage (may be null) where there is one. The model (byModel)
// never acts for user 0.
uint32_t CreateAIMemoryEntry(AIMemoryScope scope, uint32_t scopeId, const char *title, const char *content, bool lock, bool byModel,
                             uint32_t userId, uint32_t *id, std::string *errorMessage);
// changes may hold "title", "content" (strings) and "locked" (boolean).
uint32_t ModifyAIMemoryEntry(uint32_t id, json_t *changes, bool byModel, uint32_t userId, std::string *errorMessage);
uint32_t DeleteAIMemoryEntry(uint32_t id, bool byModel, uint32_t userId);
std::shared_ptr<AIMemoryEntry> GetAIMemoryEntry(uint32_t id);
// Every entry of the scope, on the caller's connection; false when the
// statement fails, with the store unchanged.
bool DeleteAIMemoryEntriesByScope(db_handle_t *hdb, AIMemoryScope scope, uint32_t scopeId);
// Makes a deleted object's entries go with its rows.
void RegisterAIMemoryObjectCleaner();

// Entries in id order; the filtered form gives one scope and scope id.
std::vector<std::shared_ptr<AIMemoryEntry>> GetAIMemoryEntries();
std::vector<std::shared_ptr<AIMemoryEntry>> GetAIMemoryEntries(AIMemoryScope scope, uint32_t scopeId);
json_t *GetAIMemoryEntriesAsJson(uint32_t userId);
json_t *GetAIMemoryEntriesAsJson(uint32_t userId, AIMemoryScope scope, uint32_t scopeId);
// The entries the user may read at VID_LIST_BASE + 20k, their number in
// VID_NUM_ELEMENTS.
void FillAIMemoryListMessage(OVCPMessage *msg, uint32_t userId);

// The block of one scope and scope id for a chat's system prompt, pending
// entries left out; empty without entries.
std::string BuildAIMemoryPromptBlock(AIMemoryScope scope, uint32_t scopeId);
std::string FormatAIMemoryPromptBlock(const std::vector<std::shared_ptr<AIMemoryEntry>> &entries, uint64_t limit, const char *tag,
                                      const char *description);
// The classifier's verdict on a note the model writes: RCC_SUCCESS, or
// RCC_INVALID_ARGUMENT with the reason. Fails open.
uint32_t ScreenAIMemoryEntry(AIMemoryScope scope, uint32_t scopeId, const char *title, const char *content, uint32_t userId,
                             std::string *errorMessage);
// The memory prompt and the model's memory functions.
void RegisterAIMemoryTools();
