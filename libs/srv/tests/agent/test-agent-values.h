// Values the test agent sends for data collection items as a real agent
// does: pushed by name, and cached values one at a time or in bulk. Each
// returns the request id of the message it pushed.
#pragma once

#include <ovuuid.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class OVCPMessage;
class TestAgentSession;

// requestId 0: no duplicate suppression; objectId 0: the agent's node;
// timestampMs 0: the server takes its own time.
uint32_t PushAgentValue(TestAgentSession &session, uint64_t requestId, uint32_t objectId, const wchar_t *name, const wchar_t *value,
                        int64_t timestampMs);

struct CachedAgentValue
{
   uint32_t itemId;
   int16_t origin;
   int16_t type;
   uuid target; // null: the agent's node
   int64_t timestampMs;
   std::wstring value;
   uint32_t status = 0; // agent error code of the collection
};

uint32_t PushCachedValue(TestAgentSession &session, const CachedAgentValue &value);

struct BulkAgentValues
{
   std::vector<CachedAgentValue> elements;
   // What the message claims; the elements' count when not set.
   std::optional<int16_t> announcedCount;
   uint32_t replyTimeoutMs = 0; // 0: the agent asks for no interim replies
   std::optional<int64_t> reconciliationCount;
   int64_t reconciliationTime = 0;
};

uint32_t PushBulkValues(TestAgentSession &session, const BulkAgentValues &bulk);
// The fields of the bulk message, for a caller that sends it itself.
void FillBulkValues(OVCPMessage &msg, const BulkAgentValues &bulk);
