// Values an agent, or a program on its host, pushes for items of origin
// push: stored as if the server had polled them, without a reply.
#include "../comm/collected-value-time.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovshutdown.h>
#include <ovthread.h>
#include <ovtime.h>

// Takes a named value pushed by an agent and stores it in the matching push item. onDataPush finds
// the connection's node, lets it check the request ID, picks the target object through
// findPushTarget, looks up or creates the item by name, and hands the value to the target. The
// first step that fails ends the push, and the agent is not told.
#define PUSHED_TEXT_SIZE 256

// Object ID 0 means the agent's own node. Another object must be a data collection target that
// accepts this node in its trusted list, which keeps an agent from writing to arbitrary objects.
// Null stands for every refusal.
std::shared_ptr<DataCollectionTarget> AgentConnectionEx::findPushTarget(const Node &node, uint32_t objectId)
{
   if (objectId == 0)
      return std::static_pointer_cast<DataCollectionTarget>(FindObjectById(node.getId()));
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return nullptr;
   if (!object->isTrustedObject(node.getId()))
   {
      debugPrintf(5, L"%ls: agent data push: not in trusted object list for target %ls [%d]", node.getName(), object->getName(),
                  object->getId());
      return nullptr;
   }
   debugPrintf(5, L"%ls: agent data push: target set to %ls [%d]", node.getName(), object->getName(), object->getId());
   return std::static_pointer_cast<DataCollectionTarget>(object);
}

// Two values pushed within one millisecond would otherwise share a
// timestamp, and the second would be taken for a repeat of the first.
static Timestamp PushTimestamp(const OVCPMessage &msg, const DCObject &item)
{
   // The time sent by the agent takes precedence; the server's clock is used only when that gives
   // a null timestamp.
   Timestamp timestamp = CollectedValueTime(msg.getFieldAsInt64(VID_TIMESTAMP_MS), msg.getFieldAsInt64(VID_TIMESTAMP));
   if (!timestamp.isNull())
      return timestamp;
   timestamp = Timestamp::now();
   // If the last value is stamped 1000 and the clock still reads 1000, the sleep lets it move on
   // to 1001 or later before it is read again.
   if (timestamp.asMilliseconds() == item.getLastValueTimestamp())
   {
      ThreadSleepMs(1);
      timestamp = Timestamp::now();
   }
   return timestamp;
}

void AgentConnectionEx::onDataPush(OVCPMessage *msg)
{
   if (IsShutdownInProgress())
      return;
   wchar_t name[PUSHED_TEXT_SIZE], value[PUSHED_TEXT_SIZE];
   msg->getFieldAsString(VID_NAME, name, PUSHED_TEXT_SIZE);
   msg->getFieldAsString(VID_VALUE, value, PUSHED_TEXT_SIZE);
   std::shared_ptr<Node> node = findNode(0);
   if (node == nullptr)
      return;

   uint64_t requestId = msg->getFieldAsUInt64(VID_REQUEST_ID);
   // A push without an ID cannot be checked for repetition and is let through.
   if (requestId != 0)
   {
      bool valid = node->checkAgentPushRequestId(requestId);
      debugPrintf(5, L"AgentConnectionEx::onDataPush(): requestId is%ls valid", valid ? L"" : L" not");
      if (!valid)
         return;
   }
   else
   {
      debugPrintf(5, L"AgentConnectionEx::onDataPush(): request ID not provided");
   }

   std::shared_ptr<DataCollectionTarget> target = findPushTarget(*node, msg->getFieldAsUInt32(VID_OBJECT_ID));
   if (target == nullptr)
   {
      debugPrintf(5, L"%ls: agent data push: target node not found or not accessible", node->getName());
      return;
   }
   debugPrintf(5, L"%ls: agent data push: %ls=%ls", target->getName(), name, value);
   std::shared_ptr<DCObject> item = target->getDCObjectByName(name, 0);
   if (item == nullptr)
   {
      debugPrintf(5, L"%ls: agent data push: DCI not found for %ls, trying to create one using instance discovery", target->getName(), name);
      item = target->createPushDciInstance(name);
   }
   // A matching name is not enough, and a freshly created instance has to pass the same tests: a
   // single-value item, of push origin, active. Failing any of them is logged as not found.
   if ((item == nullptr) || (item->getType() != DCO_TYPE_ITEM) || (item->getOrigin() != DCI_ORIGIN_PUSH) ||
       (item->getStatus() != ITEM_STATUS_ACTIVE))
   {
      debugPrintf(5, L"%ls: agent data push: DCI not found for %ls", target->getName(), name);
      return;
   }

   debugPrintf(5, L"%ls: agent data push: found DCI %d", target->getName(), item->getId());
   // Taken once and used for both calls below, so that the stored value and the last poll time
   // agree.
   Timestamp timestamp = PushTimestamp(*msg, *item);
   target->processNewDCValue(item, timestamp, value, nullptr, true);
   RaiseLastPollTime(item.get(), timestamp);
}
