// What the file transfer tests share: a node reached at the test agent and
// a client session that keeps what it is sent.
#pragma once

#include "lookup-tree.h"

#include <ovcore-nodes-node.h>
#include <ovcore-sessions.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <mutex>
#include <string>
#include <vector>

class TransferNode : public Node
{
 public:
   using Node::Node;
   void setStatusValue(int status) { m_status = status; }
};

// What a session was sent, as far as the tests look at it.
struct SentMessage
{
   uint16_t code;
   uint32_t id;
   uint32_t rcc;
   uint64_t fileSize;
   std::wstring name;
   uuid monitorId;
   std::string data; // the payload of a binary message
};

class RecordingSession : public ClientSession
{
   session_id_t m_id;
   mutable std::mutex m_lock;
   std::vector<SentMessage> m_sent;

 public:
   explicit RecordingSession(session_id_t id) : m_id(id) {}

   session_id_t getId() const override { return m_id; }
   uint32_t getUserId() const override { return 7; }
   bool sendMessage(const OVCPMessage &msg) override
   {
      SentMessage sent{msg.getCode(), msg.getId(), 0, 0, std::wstring(), uuid(), std::string()};
      if (msg.isBinary())
      {
         sent.data.assign(reinterpret_cast<const char *>(msg.getBinaryData()), msg.getBinaryDataSize());
      }
      else
      {
         wchar_t name[256];
         sent.rcc = msg.getFieldAsUInt32(VID_RCC);
         sent.fileSize = msg.getFieldAsUInt64(VID_FILE_SIZE);
         sent.name = msg.getFieldAsString(VID_NAME, name, 256);
         sent.monitorId = msg.getFieldAsGUID(VID_MONITOR_ID);
      }
      std::lock_guard<std::mutex> guard(m_lock);
      m_sent.push_back(sent);
      return true;
   }

   std::vector<SentMessage> sent() const
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_sent;
   }
};
