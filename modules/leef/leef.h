// The LEEF export: the server's audit records, and those agents send, as
// LEEF 2.0 events in syslog datagrams over UDP. Events are formatted on
// the reporting thread and queued; one sender thread sends each as one
// datagram.
//
// Thread-safety: the settings are fixed at initialisation, before any
// record arrives; the queue is the only shared state afterwards.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <ctime>
#include <string>

#define LEEF_DEBUG_TAG L"leef"

class Config;
class OVCPMessage;

// The agent's message code of its audit records.
constexpr uint16_t LEEF_AGENT_AUDIT_MESSAGE = 206;

struct LeefSettings
{
   InetAddress server;
   std::wstring serverName;
   uint16_t port = 514;
   bool rfc5424Timestamp = true;
   int facility = 13;
   int severity = 5;
   std::string vendor = "Tovik";
   std::string product = "Orvane";
   std::string version;
   uint32_t eventCode = 0;
   char delimiter = '^';
   // Each pair as delimiter, name, "=", value, ready to append.
   std::string extraData;
   std::string hostName;
};

// Reads the "LEEF" section of the configuration file.
LeefSettings ReadLeefSettings(const Config &config);
const LeefSettings &GetLeefSettings();
void SetLeefSettings(const LeefSettings &settings);

// The fields of one event before formatting.
struct LeefEvent
{
   std::string hostName;
   std::string vendor;
   std::string product;
   std::string version;
   time_t recordTime = 0;
   bool success = false;
   std::string description;
};

// Formats one event: syslog header, LEEF header and the fixed attributes;
// Append adds further attributes. Every value is escaped so that it stays
// one value.
class LeefEventText
{
 public:
   LeefEventText(const LeefSettings &settings, const LeefEvent &event, time_t now);
   void append(const std::string &name, const std::string &value);
   // Appends text that is already in the event's form (the extra data).
   void appendRaw(const std::string &text) { m_text += text; }
   std::string &text() { return m_text; }

 private:
   char m_delimiter;
   std::string m_text;
};

// One attribute value with the delimiter and "\" escaped and CR and LF
// replaced by a space; for a name "=" is escaped too.
std::string EscapeLeefValue(const std::string &value, char delimiter);
std::string EscapeLeefName(const std::string &name, char delimiter);
// A header field with "|" and "\" escaped and CR and LF replaced by a space.
std::string EscapeLeefHeaderField(const std::string &field);

// The module's entries.
bool InitLeefModule(Config *config);
void StartLeefSender();
void ShutdownLeefModule();
bool ProcessLeefAgentMessage(OVCPMessage *message, uint32_t nodeId);
void OnLeefAuditRecord(const wchar_t *subsystem, bool isSuccess, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                       uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue, char valueType, const wchar_t *text);

// Queues a finished event for the sender.
void QueueLeefRecord(std::string &&record);
// Sends a stop marker and waits for the sender; what is queued behind it
// is not sent.
void StopLeefSender();
