// The server's runtime statistics for a client. Each figure is read from its
// own index, pool or queue without a common lock, so together they are no
// snapshot of one moment.
#include "client-session-server-stats.h"

#include "ovcore-datacoll-housekeeping.h"
#include "ovcore-datacoll-statistics.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-queue.h"
#include "ovcore-kernel-start-time.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions-count.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-discovery.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovthreadpool.h>
#include <ovversion.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{
int32_t CountNodeItems()
{
   int32_t count = 0;
   g_idxNodeById.forEach(
       [&count](NetObj *node)
       {
          count += GetDataCollectionItemCount(*node);
          return EnumerationCallbackResult::CONTINUE;
       });
   return count;
}

// Resident and virtual size of this process in KB, from the kernel's page
// counts; false where the kernel does not tell them.
bool ReadProcessMemory(uint32_t *residentKB, uint32_t *virtualKB)
{
   FILE *file = fopen("/proc/self/statm", "r");
   if (file == nullptr)
      return false;
   unsigned long virtualPages = 0, residentPages = 0;
   bool read = (fscanf(file, "%lu %lu", &virtualPages, &residentPages) == 2);
   fclose(file);
   unsigned long pageKB = static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) / 1024;
   *residentKB = static_cast<uint32_t>(residentPages * pageKB);
   *virtualKB = static_cast<uint32_t>(virtualPages * pageKB);
   return read;
}

// Requests queued on the data collection pool beyond those its threads run.
int32_t DataCollectionBacklog()
{
   ThreadPoolInfo info;
   if (!ThreadPoolGetInfo(L"DATACOLL", &info))
      return 0;
   return std::max(info.activeRequests - info.curThreads, 0);
}
} // namespace

void HandleSendServerStats(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   msg.setField(VID_RCC, RCC_SUCCESS);
   msg.setField(VID_SERVER_VERSION, ORVANE_VERSION_STRING);
   msg.setField(VID_SERVER_UPTIME, static_cast<uint32_t>(time(nullptr) - g_serverStartTime));
   msg.setField(VID_NUM_ITEMS, static_cast<uint32_t>(CountNodeItems()));
   msg.setField(VID_NUM_OBJECTS, static_cast<uint32_t>(g_idxObjectById.size()));
   msg.setField(VID_NUM_NODES, static_cast<uint32_t>(g_idxNodeById.size()));
   msg.setField(VID_NUM_SESSIONS, static_cast<uint32_t>(GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr)));
   GetAlarmStats(&msg);
   uint32_t residentKB, virtualKB;
   if (ReadProcessMemory(&residentKB, &virtualKB))
   {
      msg.setField(VID_SERVER_PROCESS_WKSET, residentKB);
      msg.setField(VID_SERVER_PROCESS_VMSIZE, virtualKB);
   }
   msg.setField(VID_QSIZE_DCI_POLLER, static_cast<uint32_t>(DataCollectionBacklog()));
   msg.setField(VID_QSIZE_DCI_CACHE_LOADER, static_cast<uint32_t>(std::max<int64_t>(GetDCICacheLoaderQueueSize(), 0)));
   msg.setField(VID_QSIZE_DBWRITER, static_cast<uint32_t>(GetDBWriterSQLQueueSize()));
   msg.setField(VID_QSIZE_EVENT, static_cast<uint32_t>(g_eventQueue.size()));
   msg.setField(VID_QSIZE_DISCOVERY, GetDiscoveryPollerQueueSize());
   session.sendMessage(msg);
}
