// The AI assistant's memory: entries it keeps per scope (0 the whole server,
// 1 a user, 2 an object), kept in memory for the server's run until the
// assistant stores them.
//
// Who may do what: everyone reads the server's entries, their own user
// scope and the object entries they created; the AI configuration right
// reads and changes every entry and alone sets or passes a lock.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <ovjson.h>

#include <cstdint>
#include <string>

struct db_handle_t;
class OVCPMessage;

constexpr int AI_MEMORY_SCOPE_GLOBAL = 0;
constexpr int AI_MEMORY_SCOPE_USER = 1;
constexpr int AI_MEMORY_SCOPE_OBJECT = 2;

// The scope's entries as a block of the system prompt; until the memory is
// built into prompts the block is empty.
std::string BuildAIMemoryPromptBlock(int scopeType, uint32_t scopeId);
// Deletes every entry of the scope; true on success.
bool DeleteAIMemoryEntriesByScope(db_handle_t *hdb, int scopeType, uint32_t scopeId);
// The entries the user may read: the count in VID_NUM_ELEMENTS, entry i from
// 0x10000000 + 10i as id, scope, scope id, title, content, locked flag and
// creator.
void FillAIMemoryListMessage(OVCPMessage *message, uint32_t userId);
// Titles are unique; a refused title is explained in errorText.
uint32_t CreateAIMemoryEntry(int scope, uint32_t scopeId, const char *title, const char *content, bool locked, bool byModel,
                             uint32_t userId, uint32_t *id, std::string *errorText);
// changes holds "title", "content" and "locked", each optional.
uint32_t ModifyAIMemoryEntry(uint32_t id, json_t *changes, bool byModel, uint32_t userId, std::string *errorText);
uint32_t DeleteAIMemoryEntry(uint32_t id, bool byModel, uint32_t userId);
