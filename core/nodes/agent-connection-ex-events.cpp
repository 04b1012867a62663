// What agents send on their own initiative: events (acknowledged in
// batches so a resending agent learns what arrived), relayed syslog
// messages and Windows events, and notifications.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-agent-relays.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-templates.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-status.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovshutdown.h>
#include <ovsrvagent.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <cwchar>

// Turns messages that agents send unasked into posted events, queued syslog and Windows event
// records, or a restart notice to the node. A trap goes through onTrap, which lets the node check
// its ID, posts the event and then schedules a delayed acknowledgement. Syslog messages and
// Windows events share acceptRelayedRecord, with a RelayedRecordKind supplying what differs. The
// acknowledged ID is read from the node only when the timer fires, so one message covers the traps
// that arrived meanwhile. m_trapAcknowledgementScheduled, changed under its lock, keeps one
// connection from having two timers waiting at once.
#define MAX_RELAYED_SYSLOG_LENGTH 2047

// A nonzero numeric code wins. The name is looked up only when the code is zero or absent and the
// name field exists, with 0 as the lookup's default.
static uint32_t EventCodeOf(const OVCPMessage &msg, AgentConnection *connection)
{
   uint32_t code = msg.getFieldAsUInt32(VID_EVENT_CODE);
   if ((code == 0) && msg.isFieldExist(VID_EVENT_NAME))
   {
      wchar_t name[256];
      msg.getFieldAsString(VID_EVENT_NAME, name, 256);
      code = EventCodeFromName(name, 0);
      connection->debugPrintf(4, L"Received event name \"%ls\" (resolved to code %u)", name, code);
   }
   else
   {
      connection->debugPrintf(4, L"Received event code %u", code);
   }
   return code;
}

void AgentConnectionEx::onTrap(OVCPMessage *msg)
{
   if (IsShutdownInProgress())
      return;
   debugPrintf(3, L"AgentConnectionEx::onTrap(): Received trap message from agent at %ls, node ID %d", getAddress().toString().cstr(),
               m_nodeId);
   std::shared_ptr<Node> node = findNode(0);
   if (node == nullptr)
   {
      debugPrintf(3, L"AgentConnectionEx::onTrap(): Cannot find node for IP address %ls", getAddress().toString().cstr());
      return;
   }
   // This comes before the ID check, so the node is not asked about the ID of an ignored trap and
   // no acknowledgement is scheduled for it.
   if (node->getStatus() == STATUS_UNMANAGED)
   {
      debugPrintf(3, L"AgentConnectionEx::onTrap(): node %ls [%d] in in UNMANAGED state - trap ignored", node->getName(), node->getId());
      return;
   }

   uint64_t eventId = msg->getFieldAsUInt64(VID_TRAP_ID);
   // A trap without an ID cannot be checked for repetition, so it is posted every time.
   bool post = true;
   if (eventId != 0)
   {
      post = node->checkAgentTrapId(eventId);
      debugPrintf(5, L"AgentConnectionEx::onTrap(): trapID is%ls valid", post ? L"" : L" not");
   }
   else
   {
      debugPrintf(5, L"AgentConnectionEx::onTrap(): trap ID not provided");
   }

   if (post)
   {
      EventBuilder(EventCodeOf(*msg, this), node->getId())
          .origin(EventOrigin::AGENT)
          .originTimestamp(msg->getFieldAsInt64(VID_TIMESTAMP))
          .params(*msg, VID_EVENT_ARG_BASE, VID_LIST_BASE, VID_NUM_ARGS)
          .post();
   }

   // Rejected IDs get here as well as posted ones. Whether a message really goes out is decided
   // later, in sendTrapAcknowledgement.
   if ((eventId != 0) && isTrapAcknowledgementEnabled())
      scheduleTrapAcknowledgement();
}

void AgentConnectionEx::scheduleTrapAcknowledgement()
{
   {
      LockGuard guard(m_trapAcknowledgementLock);
      if (m_trapAcknowledgementScheduled)
         return;
      m_trapAcknowledgementScheduled = true;
   }
   // The task holds a shared pointer, so the connection stays alive until the delayed call has
   // run, even if its other owners have let go.
   std::shared_ptr<AgentConnectionEx> self = std::static_pointer_cast<AgentConnectionEx>(shared_from_this());
   ThreadPoolScheduleRelative(g_agentConnectionThreadPool, m_trapAcknowledgementDelay, [self]() { self->sendTrapAcknowledgement(); });
}

void AgentConnectionEx::sendTrapAcknowledgement()
{
   {
      LockGuard guard(m_trapAcknowledgementLock);
      // Cleared before the ID is read: a trap that arrives during the send then schedules a run of
      // its own instead of relying on this one, which may already have read an older ID.
      m_trapAcknowledgementScheduled = false;
   }
   std::shared_ptr<Node> node = findNodeById();
   if (node == nullptr)
      return;
   uint64_t eventId = node->getLastAgentTrapId();
   // If traps 7, 8 and 9 came in during the delay and the node's last ID is 9, one message with 9
   // goes out. A later run that still finds 9 sends nothing.
   if (eventId == m_lastAcknowledgedTrapId)
      return;
   OVCPMessage msg(CMD_TRAP_ACK, 0, getProtocolVersion());
   msg.setField(VID_TRAP_ID, static_cast<int64_t>(eventId));
   // The remembered ID moves only after a successful send. A failed one is not retried here, but
   // the next trap with an ID schedules another run, which will not take this ID for acknowledged.
   if (sendMessage(&msg))
   {
      m_lastAcknowledgedTrapId = eventId;
      debugPrintf(6, L"AgentConnectionEx::sendTrapAcknowledgement(): acknowledged traps up to ID %llu", eventId);
   }
}

// Syslog messages and Windows events take the same way to their node.
struct RelayedRecordKind
{
   // The lines are format strings with fixed arguments: address and node ID for the first, address
   // for the second, node name and ID for the third. A new kind must keep that order.
   const wchar_t *receivedLine;
   const wchar_t *noNodeLine;
   const wchar_t *invalidIdLine;
   bool (Node::*checkId)(uint64_t);
};

static const RelayedRecordKind RELAYED_SYSLOG = {L"AgentConnectionEx::onSyslogMessage(): Received message from agent at %ls, node ID %d",
                                                 L"AgentConnectionEx::onSyslogMessage(): Cannot find node for IP address %ls",
                                                 L"AgentConnectionEx::onSyslogMessage(): message ID is invalid (node %ls [%d])",
                                                 &Node::checkSyslogMessageId};

static const RelayedRecordKind RELAYED_WINDOWS_EVENT = {
    L"AgentConnectionEx::onWindowsEvent(): Received event from agent at %ls, node ID %d",
    L"AgentConnectionEx::onWindowsEvent(): Cannot find node for IP address %ls",
    L"AgentConnectionEx::onWindowsEvent(): event ID is invalid (node %ls [%d])", &Node::checkWindowsEventId};

// Null means the record is to be dropped, be it for shutdown, an unknown node or a rejected ID;
// the reason is only logged, if at all.
std::shared_ptr<Node> AgentConnectionEx::acceptRelayedRecord(const OVCPMessage &msg, const RelayedRecordKind &kind)
{
   if (IsShutdownInProgress())
      return nullptr;
   debugPrintf(3, kind.receivedLine, getAddress().toString().cstr(), m_nodeId);
   // The zone matters only when the connection's own node is not found by ID and findNode falls
   // back to the address.
   std::shared_ptr<Node> node = findNode(msg.getFieldAsInt32(VID_ZONE_UIN));
   if (node == nullptr)
   {
      debugPrintf(5, kind.noNodeLine, getAddress().toString().cstr());
      return nullptr;
   }
   if (!((*node).*kind.checkId)(msg.getFieldAsUInt64(VID_REQUEST_ID)))
   {
      debugPrintf(5, kind.invalidIdLine, node->getName(), node->getId());
      return nullptr;
   }
   return node;
}

void AgentConnectionEx::onSyslogMessage(const OVCPMessage &msg)
{
   // Only the verdict is used here. The message is queued under its own source address, since an
   // agent can relay for other devices.
   if (acceptRelayedRecord(msg, RELAYED_SYSLOG) == nullptr)
      return;
   int32_t length = msg.getFieldAsInt32(VID_MESSAGE_LENGTH);
   // The limit leaves room for the terminator in the 2048 byte buffer. A longer message is dropped
   // whole, not cut.
   if ((length < 0) || (length > MAX_RELAYED_SYSLOG_LENGTH))
      return;
   char message[MAX_RELAYED_SYSLOG_LENGTH + 1];
   size_t copied = msg.getFieldAsBinary(VID_MESSAGE, reinterpret_cast<uint8_t *>(message), static_cast<size_t>(length) + 1);
   // The smaller number wins: with length 10, a result of 11 gives size 10, while a result of 4
   // gives size 4 and puts the terminator at message[4].
   size_t size = std::min(copied, static_cast<size_t>(length));
   message[size] = 0;
   InetAddress sourceAddress = msg.getFieldAsInetAddress(VID_IP_ADDRESS);

   uint32_t sourceNodeId = 0;
   // Loopback means the agent's own host, which the address alone could not tell the server, so
   // the node ID goes along.
   if (sourceAddress.isLoopback())
   {
      debugPrintf(5, L"Source IP address for syslog message is loopback, setting source node ID to %d", m_nodeId);
      sourceNodeId = m_nodeId;
   }
   QueueSyslogMessage(sourceAddress, msg.getFieldAsInt32(VID_ZONE_UIN), sourceNodeId, msg.getFieldAsTime(VID_TIMESTAMP), message, size);
}

void AgentConnectionEx::onWindowsEvent(const OVCPMessage &msg)
{
   std::shared_ptr<Node> node = acceptRelayedRecord(msg, RELAYED_WINDOWS_EVENT);
   // Unlike a syslog message, the event is booked on the node the connection belongs to.
   if (node != nullptr)
      QueueWindowsEvent(new WindowsEvent(node->getId(), msg.getFieldAsInt32(VID_ZONE_UIN), msg));
}

void AgentConnectionEx::onNotify(OVCPMessage *msg)
{
   wchar_t code[32];
   msg->getFieldAsString(VID_NOTIFICATION_CODE, code, 32);
   if (wcscmp(code, L"AgentRestart") != 0)
      return;
   std::shared_ptr<Node> node = findNode(0);
   if (node != nullptr)
      node->agentRestarted();
}
