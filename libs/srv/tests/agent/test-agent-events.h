// What the test agent sends on its own as a real agent does: events (with
// an id the server acknowledges, or without), relayed syslog messages and
// Windows events, notifications and TCP proxy data. Each pushed message
// returns its request id.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class InetAddress;
class TestAgentSession;

// eventId 0: an event the agent does not want acknowledged. With code 0
// the event goes by name.
uint32_t PushAgentEvent(TestAgentSession &session, uint64_t eventId, uint32_t code, const wchar_t *name,
                        const std::vector<std::wstring> &args);
// announcedLength is what the agent claims; the bytes go as given.
uint32_t PushRelayedSyslog(TestAgentSession &session, uint64_t messageId, int32_t zoneUIN, const InetAddress &sourceAddress,
                           const std::string &bytes, int32_t announcedLength);
// A Windows event record as an agent reads it from an event log.
struct RelayedWindowsEvent
{
   std::wstring logName = L"Application";
   std::wstring source;
   int32_t eventCode = 0;
   int32_t severity = 2;
   std::wstring message;
   std::string xml = "<Event/>"; // UTF-8
   time_t timestamp = 0;         // 0: now
};
uint32_t PushRelayedWindowsEvent(TestAgentSession &session, uint64_t eventId, int32_t zoneUIN, const RelayedWindowsEvent &event);
uint32_t PushAgentNotification(TestAgentSession &session, const wchar_t *code);
// Data of a TCP proxy channel, then the agent's notice that it closed.
void SendTcpProxyData(TestAgentSession &session, uint32_t channelId, const char *data, size_t size);
uint32_t PushTcpProxyClose(TestAgentSession &session, uint32_t channelId, bool errorIndicator);
