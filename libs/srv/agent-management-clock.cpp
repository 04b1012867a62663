// The agent's clock: reading it against ours and setting it when the two
// drift apart.
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovtime.h>

#include <cstdlib>

#define TIME_SYNC_PROBES       5
#define TIME_SYNC_THRESHOLD_MS 500

uint32_t AgentConnection::getRemoteSystemTime(int64_t *remoteTime, int32_t *offset, uint32_t *rtt, bool *syncAllowed)
{
   OVCPMessage *msg = createRequest(CMD_GET_SYSTEM_TIME);
   int64_t sentAt = GetCurrentTimeMs();
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(msg, &reply, false);
   int64_t receivedAt = GetCurrentTimeMs();
   delete msg;
   if (rcc != ERR_SUCCESS)
      return rcc;

   *remoteTime = reply->getFieldAsInt64(VID_TIMESTAMP);
   uint32_t roundTrip = static_cast<uint32_t>(receivedAt - sentAt);
   if (offset != nullptr)
      *offset = static_cast<int32_t>(roundTrip / 2 + *remoteTime - receivedAt);
   if (rtt != nullptr)
      *rtt = roundTrip;
   if (syncAllowed != nullptr)
      *syncAllowed = reply->getFieldAsBoolean(VID_TIME_SYNC_ALLOWED);
   delete reply;
   return ERR_SUCCESS;
}

uint32_t AgentConnection::synchronizeTime()
{
   int64_t offsetSum = 0;
   int64_t rttSum = 0;
   for (int i = 0; i < TIME_SYNC_PROBES; i++)
   {
      int64_t remoteTime;
      int32_t offset;
      uint32_t rtt;
      uint32_t rcc = getRemoteSystemTime(&remoteTime, &offset, &rtt);
      if (rcc != ERR_SUCCESS)
         return rcc;
      offsetSum += offset;
      rttSum += rtt;
   }
   if (std::llabs(offsetSum / TIME_SYNC_PROBES) < TIME_SYNC_THRESHOLD_MS)
      return ERR_SUCCESS;

   OVCPMessage *msg = createRequest(CMD_SYNCHRONIZE_TIME);
   msg->setField(VID_ONE_WAY_DELAY, static_cast<int32_t>(rttSum / (TIME_SYNC_PROBES * 2)));
   msg->setField(VID_TIMESTAMP, GetCurrentTimeMs());
   uint32_t rcc = executeRequest(msg, nullptr, false);
   delete msg;
   return rcc;
}
