// What the test agent sends on its own: events, relayed syslog messages and Windows events,
// notifications and TCP proxy data and closes; the server's event acknowledgements are taken.
#include "test-agent-events.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovinetaddr.h>

#include <ctime>

// Builds the messages the agent starts itself and hands them to the session. Most go through push,
// which has a callback fill in the message and yields the request id the caller gets back. TCP
// proxy data is a raw binary message instead and returns no id. No state is kept here between
// calls, and event acknowledgements coming back meet an empty handler.
uint32_t PushAgentEvent(TestAgentSession &session, uint64_t eventId, uint32_t code, const wchar_t *name,
                        const std::vector<std::wstring> &args)
{
   return session.push(CMD_TRAP,
                       [&](OVCPMessage &msg)
                       {
                          msg.setField(VID_TRAP_ID, eventId);
                          msg.setField(VID_EVENT_CODE, code);
                          // Without a name the field is left out, not sent empty.
                          if (name != nullptr)
                             msg.setField(VID_EVENT_NAME, name);
                          msg.setField(VID_TIMESTAMP, static_cast<uint32_t>(time(nullptr)));
                          msg.setField(VID_NUM_ARGS, static_cast<int32_t>(args.size()));
                          // Arguments take consecutive field ids: three of them land at
                          // VID_EVENT_ARG_BASE, +1 and +2, with 3 in VID_NUM_ARGS. An empty vector
                          // sends the count 0 and no argument field.
                          for (size_t i = 0; i < args.size(); i++)
                             msg.setField(VID_EVENT_ARG_BASE + static_cast<uint32_t>(i), args[i].c_str());
                       });
}

uint32_t PushRelayedSyslog(TestAgentSession &session, uint64_t messageId, int32_t zoneUIN, const InetAddress &sourceAddress,
                           const std::string &bytes, int32_t announcedLength)
{
   return session.push(CMD_SYSLOG_RECORDS,
                       [&](OVCPMessage &msg)
                       {
                          msg.setField(VID_REQUEST_ID, messageId);
                          msg.setField(VID_ZONE_UIN, zoneUIN);
                          msg.setField(VID_IP_ADDRESS, sourceAddress);
                          msg.setField(VID_TIMESTAMP, static_cast<uint32_t>(time(nullptr)));
                          msg.setField(VID_MESSAGE_LENGTH, announcedLength);
                          // The field includes the terminating zero that c_str() guarantees, so
                          // "abc" goes as 4 bytes. announcedLength is not derived from this size,
                          // and the two can disagree.
                          msg.setField(VID_MESSAGE, reinterpret_cast<const uint8_t *>(bytes.c_str()), bytes.size() + 1);
                       });
}

uint32_t PushRelayedWindowsEvent(TestAgentSession &session, uint64_t eventId, int32_t zoneUIN, const RelayedWindowsEvent &event)
{
   return session.push(CMD_WINDOWS_EVENT,
                       [&](OVCPMessage &msg)
                       {
                          msg.setField(VID_REQUEST_ID, eventId);
                          msg.setField(VID_ZONE_UIN, zoneUIN);
                          msg.setField(VID_LOG_NAME, event.logName.c_str());
                          msg.setField(VID_EVENT_SOURCE, event.source.c_str());
                          msg.setField(VID_EVENT_CODE, event.eventCode);
                          msg.setField(VID_SEVERITY, event.severity);
                          msg.setField(VID_MESSAGE, event.message.c_str());
                          msg.setFieldFromUtf8String(VID_RAW_DATA, event.xml.c_str());
                          // Zero is replaced when the message is filled, so a default-built event
                          // carries the time of its push, while a nonzero time goes unchanged.
                          msg.setFieldFromTime(VID_TIMESTAMP, (event.timestamp != 0) ? event.timestamp : time(nullptr));
                       });
}

uint32_t PushAgentNotification(TestAgentSession &session, const wchar_t *code)
{
   return session.push(CMD_NOTIFY, [code](OVCPMessage &msg) { msg.setField(VID_NOTIFICATION_CODE, code); });
}

void SendTcpProxyData(TestAgentSession &session, uint32_t channelId, const char *data, size_t size)
{
   // The channel id takes the place of the message id, and the bytes are the body with no fields
   // around them. The buffer stays with this function, hence the free after sending.
   OVCP_MESSAGE *msg = CreateRawOVCPMessage(CMD_TCP_PROXY_DATA, channelId, 0, data, size);
   session.sendRaw(msg);
   MemFree(msg);
}

uint32_t PushTcpProxyClose(TestAgentSession &session, uint32_t channelId, bool errorIndicator)
{
   return session.push(CMD_CLOSE_TCP_PROXY,
                       [=](OVCPMessage &msg)
                       {
                          // The channel goes in a field here, unlike in the data messages, because
                          // push gives the message a request id of its own.
                          msg.setField(VID_CHANNEL_ID, channelId);
                          msg.setField(VID_ERROR_INDICATOR, errorIndicator);
                       });
}

// An agent takes the acknowledgement and forgets the events up to its id;
// it does not answer.
static void TestAgentTrapAcknowledgement(TestAgentSession &, OVCPMessage *) {}
static TestAgentHandlerRegistration s_trapAcknowledgementHandler(CMD_TRAP_ACK, TestAgentTrapAcknowledgement);
