// What the category and action tests share: a logged-in client that keeps
// what the registries tell it, and databases that refuse some writes.
#pragma once

#include "core-db-environment.h"
#include "refused-writes.h"

#include <ovcore-events-actions.h>
#include <ovcore-events.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-sessions.h>

#include <ovcp.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ActionNotice
{
   uint32_t code;
   uint32_t actionId;
   std::wstring name;

   bool operator==(const ActionNotice &other) const { return (code == other.code) && (actionId == other.actionId) && (name == other.name); }
};

// Keeps every message as the client would receive it (through the wire
// form) and every action change it is told of.
class RecordingClient : public ClientSession
{
 public:
   RecordingClient() { RegisterClientSession(this); }
   ~RecordingClient() override { UnregisterClientSession(this); }

   uint32_t getUserId() const override { return 0; }
   uint32_t getFlags() const override { return CS_FLAG_AUTHENTICATED; }

   bool sendMessage(const OVCPMessage &msg) override
   {
      OVCP_MESSAGE *raw = msg.serialize();
      std::shared_ptr<OVCPMessage> received(OVCPMessage::deserialize(raw, ntohl(raw->size), msg.getProtocolVersion()));
      MemFree(raw);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_messages.push_back(received);
      return true;
   }
   void onActionDBUpdate(uint32_t code, const Action &action) override
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_actionNotices.push_back({code, action.id, action.name});
   }

   std::vector<std::shared_ptr<OVCPMessage>> messages()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_messages;
   }
   std::vector<ActionNotice> actionNotices()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_actionNotices;
   }
   void clear()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_messages.clear();
      m_actionNotices.clear();
   }

 private:
   std::mutex m_mutex;
   std::vector<std::shared_ptr<OVCPMessage>> m_messages;
   std::vector<ActionNotice> m_actionNotices;
};

// Each test starts with no action in memory or in the table, and a client
// that hears every change.
class EmptyActionRegistry : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      ShutdownActions();
      ClearTables({L"actions"});
   }

   RecordingClient m_client;
};
