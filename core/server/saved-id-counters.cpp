// The composition of the kernel's saved record counters: each folder hands
// over the counters of its logs, in the order read here.
#include "ovcore-server-saved-id-counters.h"

#include "ovcore-ai-task-counter.h"
#include "ovcore-business-asset-counter.h"
#include "ovcore-comm-log-counters.h"
#include "ovcore-events-log-counters.h"
#include "ovcore-security-audit-counter.h"

void RegisterAllSavedIdCounters()
{
   RegisterAuditRecordIdCounter();
   RegisterEventLogIdCounters();
   RegisterReceiverLogIdCounters();
   RegisterAssetChangeLogIdCounter();
   RegisterAITaskLogIdCounter();
}
