// The client's real-time reads of one data collection item: a feed that
// reads a private copy of the item at the client's interval and pushes each
// value to this session, and its stop.
#include "dc-request-object.h"
#include "realtime-dci-read.h"

#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-value.h"
#include "ovcore-dc-services-realtime-feeds.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <algorithm>

namespace
{
// Runs a client's live view of one item. startRealTimeDciRead checks the request, clones the item
// and registers a feed under the request's id; from then on the feed calls ReadItem for values and
// sends its messages through the session id. ReadItem confirms that object and item still exist,
// then ReadRealTimeDciCopy collects and recalculates through the clone. The clone lives as long as
// the feed's reader and carries delta state from one read to the next. stopRealTimeDciRead ends
// the feed by the same id.
constexpr uint32_t MAX_INTERVAL_SECONDS = 3600;

// Origins whose values arrive on their own and cannot be read on demand.
bool IsReadableOrigin(int origin)
{
   return (origin != DCI_ORIGIN_PUSH) && (origin != DCI_ORIGIN_OTLP) && (origin != DCI_ORIGIN_COMPUTED);
}

// One read of the item through its private copy, whose delta state is the
// feed's own; the real item and its owner are looked up anew each time.
RealTimeReading ReadItem(uint32_t objectId, uint32_t dciId, DCItem *copy)
{
   RealTimeReading reading;
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if ((object == nullptr) || !object->isDataCollectionTarget())
   {
      reading.rcc = RCC_INVALID_OBJECT_ID;
      // Set when the object or the item is gone, or no longer of the right kind; a missing source
      // below only yields an error code for this read.
      reading.ended = true;
      return reading;
   }
   auto target = std::static_pointer_cast<DataCollectionTarget>(object);
   // The real item serves only to confirm that it still exists and is an item; the reading itself
   // goes through the copy made when the feed was started.
   std::shared_ptr<DCObject> item = target->getDCObjectById(dciId, 0, true);
   if ((item == nullptr) || (item->getType() != DCO_TYPE_ITEM))
   {
      reading.rcc = RCC_INVALID_DCI_ID;
      reading.ended = true;
      return reading;
   }
   std::shared_ptr<DataCollectionTarget> source = FindItemSource(target, copy);
   if (source == nullptr)
   {
      reading.rcc = RCC_NOT_SUPPORTED;
      return reading;
   }
   return ReadRealTimeDciCopy(source.get(), copy);
}
} // namespace

RealTimeReading ReadRealTimeDciCopy(DataCollectionTarget *source, DCItem *copy)
{
   RealTimeReading reading;
   // Set ahead of the read, so that a failed reading also tells whether the item is a delta.
   reading.delta = copy->getDeltaCalculation() != DCM_ORIGINAL_VALUE;
   wchar_t buffer[DCI_VALUE_BUFFER_SIZE];
   // Taken before the collection, so a slow read carries the time at which it began.
   Timestamp now = Timestamp::now();
   DataCollectionError rc = CollectMetricValue(source, copy, buffer);
   // Only a successful read writes the buffer.
   if (rc != DCE_SUCCESS)
   {
      reading.rcc = ClientResultCodeOf(rc);
      return reading;
   }
   ItemValue value(buffer, now, false);
   // Recalculation works on the copy, which leaves the collected item's own delta state alone. Its
   // failure also reaches the client as a code, and value and timestamp are then not filled in.
   rc = copy->recalculateValue(&value);
   reading.rcc = ClientResultCodeOf(rc);
   if (rc == DCE_SUCCESS)
   {
      reading.value = value.getString();
      reading.timestamp = now.asMilliseconds();
   }
   return reading;
}

void ClientSession::startRealTimeDciRead(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(request, getUserId(), 0, IsDataCollectionTarget, &object);
   // FindRequestObject is asked for no rights, so read access is checked here; the first test
   // keeps a failed lookup from reaching the pointer.
   if ((rcc == RCC_SUCCESS) && !object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ))
      rcc = RCC_ACCESS_DENIED;
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   auto target = std::static_pointer_cast<DataCollectionTarget>(object);
   uint32_t dciId = request.getFieldAsUInt32(VID_DCI_ID);
   std::shared_ptr<DCObject> item = target->getDCObjectById(dciId, getUserId(), true);
   if (item == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_DCI_ID);
      return;
   }
   // The type test must precede the static cast to DCItem further down, which is valid for
   // DCO_TYPE_ITEM only.
   if ((item->getType() != DCO_TYPE_ITEM) || !IsReadableOrigin(item->getOrigin()))
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }

   // Keeps the interval within 1 to 3600 seconds: 0 becomes 1, 30 stays 30 and 7200 becomes 3600.
   uint32_t interval = std::clamp(request.getFieldAsUInt32(VID_POLLING_INTERVAL), 1u, MAX_INTERVAL_SECONDS);
   std::shared_ptr<DCItem> copy(static_cast<DCItem *>(item->clone()));
   uint32_t objectId = object->getId();
   // The feed's sender captures the id rather than this, so it holds no pointer to a session that
   // may close before the feed ends.
   session_id_t sessionId = getId();
   auto feed = std::make_shared<RealTimeDciFeed>(
      request.getId(), objectId, dciId, interval, [objectId, dciId, copy]() { return ReadItem(objectId, dciId, copy.get()); },
      [sessionId](const OVCPMessage &msg) { NotifyClientSession(sessionId, msg); }, g_dataCollectorThreadPool);
   // The feed's id is that of the start request, so a second start under an id still in use is
   // refused with RCC_INVALID_ARGUMENT.
   rcc = m_realTimeFeeds->start(feed);
   if (rcc == RCC_INVALID_ARGUMENT)
      debugPrintf(4, L"startRealTimeDciRead: feed [%u] already exists", request.getId());
   else if (rcc == RCC_RESOURCE_NOT_AVAILABLE)
      debugPrintf(4, L"startRealTimeDciRead: feed limit reached");
   else
      debugPrintf(5, L"Real-time read feed [%u] started for DCI \"%ls\" [%u] on %ls [%u] (interval %u s)", request.getId(), item->getName().cstr(),
                  dciId, object->getName(), objectId, interval);
   sendResult(request.getId(), rcc);
}

void ClientSession::stopRealTimeDciRead(const OVCPMessage &request)
{
   // The feed to stop is named in a field, since the stop request has a message id of its own.
   uint32_t feedId = request.getFieldAsUInt32(VID_REQUEST_ID);
   if (!m_realTimeFeeds->stop(feedId))
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   debugPrintf(5, L"Real-time read feed [%u] stopped", feedId);
   sendResult(request.getId(), RCC_SUCCESS);
}
