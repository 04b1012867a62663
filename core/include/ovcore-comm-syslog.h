// One syslog message on its way from a producer (the UDP receiver, an agent)
// through the processing thread to the writer. The header fields are read
// out of the raw bytes in the BSD form or the RFC 5424 form, whose
// structured data becomes one JSON object; the record is then bound to the
// node that sent it, through the binder the nodes install.
//
// Ownership: one holder at a time (a queue or a thread), which frees it.
// Thread-safety: none; a record is only ever touched by its holder.
#pragma once

#include <ovinetaddr.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class EventReference;
class Node;
class OVCPMessage;
template <typename T> class ObjectArray;

#define SYSLOG_DEBUG_TAG L"syslog"

class SyslogMessage
{
 public:
   // Copies length bytes.
   SyslogMessage(const InetAddress &sourceAddress, time_t timestamp, int32_t zoneUIN, uint32_t sourceObjectId, const char *bytes,
                 size_t length);
   SyslogMessage(const SyslogMessage &) = delete;
   SyslogMessage &operator=(const SyslogMessage &) = delete;

   // True when the header was understood. With keepReceiptTime the header's
   // time does not replace the time of receipt.
   bool parse(bool keepReceiptTime);
   // True when a node was bound; fills node, source object id, zone and,
   // when the header had none, the host name.
   bool bindToNode(int nodeMatchingPolicy);
   void fillMessage(OVCPMessage *msg) const;

   uint64_t getId() const { return m_id; }
   void setId(uint64_t id) { m_id = id; }
   time_t getTimestamp() const { return m_timestamp; }
   int16_t getFacility() const { return m_facility; }
   int16_t getSeverity() const { return m_severity; }
   int32_t getZoneUIN() const { return m_zoneUIN; }
   uint32_t getSourceObjectId() const { return m_sourceObjectId; }
   const std::shared_ptr<Node> &getNode() const { return m_node; }
   // The code page of the bound node's texts; empty for the server's default.
   const std::string &getSenderCodepage() const { return m_senderCodepage; }
   const char *getHostName() const { return m_hostName; }
   const char *getTag() const { return m_tag; }
   const char *getProcessId() const { return m_processId; }
   const char *getMessageId() const { return m_messageId; }
   // UTF-8 JSON, null without structured data.
   const char *getStructuredData() const { return m_structuredData.empty() ? nullptr : m_structuredData.c_str(); }
   const char *getMessageText() const { return m_raw.c_str() + m_messageStart; }
   size_t getMessageTextLength() const { return m_raw.size() - m_messageStart; }
   const InetAddress &getSourceAddress() const { return m_sourceAddress; }
   const char *getRawBytes() const { return m_raw.c_str(); }
   // Null until the processing thread converts the text.
   const wchar_t *getWideText() const { return m_converted ? m_wideText.c_str() : nullptr; }
   void setWideText(std::wstring text)
   {
      m_wideText = std::move(text);
      m_converted = true;
   }

 private:
   // Past the raw length: 0, like the terminating NUL.
   char at(size_t pos) const { return (pos < m_raw.size()) ? m_raw[pos] : '\0'; }
   bool parseRfc5424(size_t pos, bool keepReceiptTime);
   void parseBsd(size_t pos, bool keepReceiptTime);
   size_t readHeaderField(size_t pos, char *field, size_t limit);
   size_t readStructuredData(size_t pos);
   size_t readBsdTimestamp(size_t pos, bool keepReceiptTime);
   size_t readBsdHostName(size_t pos);
   void readBsdTag(size_t pos);

   uint64_t m_id = 0;
   time_t m_timestamp;
   int16_t m_facility = 1;
   int16_t m_severity = 5;
   int32_t m_zoneUIN;
   uint32_t m_sourceObjectId;
   std::shared_ptr<Node> m_node;
   std::string m_senderCodepage;
   char m_hostName[128] = "";
   char m_tag[49] = "";
   char m_processId[129] = "";
   char m_messageId[33] = "";
   std::string m_structuredData;
   size_t m_messageStart = 0;
   std::wstring m_wideText;
   bool m_converted = false;
   InetAddress m_sourceAddress;
   std::string m_raw;
};

// What a record takes from the node it binds to.
struct SyslogSender
{
   std::shared_ptr<Node> node; // null: no node has the id asked for
   int32_t zoneUIN = 0;
   std::wstring name;
   std::string codepage; // empty: the server's default
};

// The node of an id, with the record counted on it. The node class lives in
// a layer above, which installs the binder at start-up
// (InstallSyslogSenderBinder); without one no record binds to a node.
typedef SyslogSender (*SyslogSenderBinder)(uint32_t nodeId);
void SetSyslogSenderBinder(SyslogSenderBinder binder);

// The service's hooks: "Syslog." settings changed at run time, the rule set
// "SyslogParser" changed, and the event template's list of users.
void OnSyslogConfigurationChange(const wchar_t *name, const wchar_t *value);
void ReinitializeSyslogParser();
void GetSyslogParserEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references);
