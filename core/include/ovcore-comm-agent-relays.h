// What agents relay to the server's receivers: syslog messages and Windows
// events, handed over after the agent connection dropped duplicates, and
// the SSH keys an agent asks for to reach a device.
//
// Syslog messages go to the syslog service's processing queue, Windows
// events to the Windows event processing's. Until the SSH key store is
// built no SSH key exists.
//
// Thread-safety: any thread.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class OVCPMessage;

// Copies length bytes of the message; a node id of 0 lets the syslog
// processor bind the message to a node.
void QueueSyslogMessage(const InetAddress &sourceAddress, int32_t zoneUIN, uint32_t nodeId, time_t timestamp, const char *message,
                        size_t length);

// One Windows event record relayed by an agent.
class WindowsEvent
{
 public:
   WindowsEvent(uint32_t nodeId, int32_t zoneUIN, const OVCPMessage &msg);

   time_t timestamp() const { return m_timestamp; }
   uint32_t nodeId() const { return m_nodeId; }
   int32_t zoneUIN() const { return m_zoneUIN; }
   const wchar_t *logName() const { return m_logName; }
   time_t originTimestamp() const { return m_originTimestamp; }
   const wchar_t *eventSource() const { return m_eventSource; }
   int32_t severity() const { return m_severity; }
   int32_t eventCode() const { return m_eventCode; }
   const std::wstring &message() const { return m_message; }
   const std::string &rawData() const { return m_rawData; }

 private:
   time_t m_timestamp;
   uint32_t m_nodeId;
   int32_t m_zoneUIN;
   wchar_t m_logName[64];
   time_t m_originTimestamp;
   wchar_t m_eventSource[128];
   int32_t m_severity;
   int32_t m_eventCode;
   std::wstring m_message;
   std::string m_rawData; // UTF-8
};

// Takes ownership of the record.
void QueueWindowsEvent(WindowsEvent *event);

// Fills the key fields of msg and VID_RCC (ERR_INVALID_SSH_KEY when no key
// has that id).
void FindSshKeyById(uint32_t keyId, OVCPMessage *msg);
