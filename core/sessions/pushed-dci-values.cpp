// Values a client pushes into items whose origin is push: every entry is
// checked first, and only a request without a bad entry hands its values
// to data collection.
#include "pushed-dci-values.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovinetaddr.h>
#include <ovrcc.h>
#include <ovthread.h>
#include <ovtime.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Names and values are read into buffers of this size: longer ones are cut.
constexpr size_t PUSH_TEXT_SIZE = 256;
// The seconds that still fit in 64-bit milliseconds.
constexpr int64_t MAX_PUSH_SECONDS = INT64_C(9223372036854775);

struct PushedValue
{
   std::shared_ptr<DataCollectionTarget> target;
   std::shared_ptr<DCObject> item;
   std::wstring value;
};

// By name: "@host" is the node with the host's address in zone 0, any
// other name the first data collection target of that name.
std::shared_ptr<NetObj> FindPushTargetByName(const wchar_t *name)
{
   if (name[0] != L'@')
      return FindDataCollectionTargetByName(name);
   InetAddress address = InetAddress::resolveHostName(&name[1]);
   return address.isValid() ? FindNodeByIP(0, address) : nullptr;
}

// clockTime: no time was given, the value takes the current time.
Timestamp PushTimestamp(const OVCPMessage &request, bool *clockTime)
{
   *clockTime = false;
   int64_t ms = request.getFieldAsInt64(VID_TIMESTAMP_MS);
   if (ms != 0)
      return Timestamp::fromMilliseconds(ms);
   int64_t seconds = request.getFieldAsInt64(VID_TIMESTAMP);
   if (seconds != 0)
      return Timestamp::fromMilliseconds(std::clamp(seconds, -MAX_PUSH_SECONDS, MAX_PUSH_SECONDS) * 1000);
   *clockTime = true;
   return Timestamp::now();
}

// The entry at *fieldId, which moves past it; the kept value goes into values.
uint32_t ReadPushedValue(ClientSession &session, const OVCPMessage &request, uint32_t *fieldId, std::vector<PushedValue> *values)
{
   wchar_t text[PUSH_TEXT_SIZE];
   std::shared_ptr<NetObj> object;
   uint32_t objectId = request.getFieldAsUInt32((*fieldId)++);
   if (objectId != 0)
      object = FindObjectById(objectId);
   else
      object = FindPushTargetByName(request.getFieldAsString((*fieldId)++, text, PUSH_TEXT_SIZE));
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return RCC_INVALID_OBJECT_ID;
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_PUSH_DATA))
      return RCC_ACCESS_DENIED;

   auto target = std::static_pointer_cast<DataCollectionTarget>(object);
   std::shared_ptr<DCObject> item;
   uint32_t dciId = request.getFieldAsUInt32((*fieldId)++);
   if (dciId != 0)
   {
      item = target->getDCObjectById(dciId, session.getUserId());
   }
   else
   {
      request.getFieldAsString((*fieldId)++, text, PUSH_TEXT_SIZE);
      item = target->getDCObjectByName(text, session.getUserId());
      if (item == nullptr)
      {
         session.debugPrintf(5, L"data push: DCI not found for %ls, trying to create one using instance discovery", target->getName());
         item = target->createPushDciInstance(text);
      }
   }
   if ((item == nullptr) || (item->getType() != DCO_TYPE_ITEM))
      return RCC_INVALID_DCI_ID;
   if (item->getOrigin() != DCI_ORIGIN_PUSH)
      return RCC_NOT_PUSH_DCI;

   request.getFieldAsString((*fieldId)++, text, PUSH_TEXT_SIZE);
   values->push_back({target, item, text});
   return RCC_SUCCESS;
}
} // namespace

void HandlePushDCIData(ClientSession &session, const OVCPMessage &request)
{
   int32_t count = ReadListCount(request, VID_NUM_ITEMS);
   if (count < 1)
   {
      session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }

   std::vector<PushedValue> values;
   uint32_t fieldId = VID_LIST_BASE;
   for (int32_t i = 0; i < count; i++)
   {
      uint32_t rcc = ReadPushedValue(session, request, &fieldId, &values);
      if (rcc != RCC_SUCCESS)
      {
         OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
         reply.setField(VID_RCC, rcc);
         reply.setField(VID_FAILED_DCI_INDEX, static_cast<uint32_t>(i));
         session.sendMessage(reply);
         return;
      }
   }

   bool clockTime;
   Timestamp timestamp = PushTimestamp(request, &clockTime);
   for (const PushedValue &entry : values)
   {
      // Two pushes to one item within a millisecond keep distinct times.
      if (clockTime && (timestamp.asMilliseconds() == entry.item->getLastValueTimestamp()))
      {
         ThreadSleepMs(1);
         timestamp = Timestamp::now();
      }
      entry.target->processNewDCValue(entry.item, timestamp, entry.value.c_str(), nullptr, true);
      entry.item->raiseLastPollTime(timestamp.asMilliseconds());
   }
   session.sendResult(request.getId(), RCC_SUCCESS);
}
