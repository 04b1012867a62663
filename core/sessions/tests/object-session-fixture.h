// What the object request tests share: the client listener on a loopback
// port of its own, the object store with per-object tables off, and test
// clients that connect, take a session key and are then marked logged in
// as users made for the test, each with the system rights it is given.
#pragma once

#include "core-db-environment.h"
#include "lookup-tree.h"
#include "ovcp-test-client.h"
#include "test-listener.h"

#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-kernel-server-key.h>
#include <ovcore-server.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-crypto.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The listener of the whole program, started before its first test and
// stopped after its last (stopping it shuts the process's work down).
class ObjectSessionEnvironment : public testing::Environment
{
 public:
   void SetUp() override;
   void TearDown() override;

 private:
   THREAD m_listener = INVALID_THREAD_HANDLE;
};

// A connected client and the server's session of it.
struct LoggedInClient
{
   OVCPTestClient client;
   ClientSession *session = nullptr;
   uint32_t userId = 0;

   // The reply to a request of that code for the object, with the fields
   // the fill adds.
   std::unique_ptr<OVCPMessage> request(uint16_t code, uint32_t objectId, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      auto msg = new OVCPMessage(code, 0);
      msg->setField(VID_OBJECT_ID, objectId);
      if (fill)
         fill(*msg);
      std::unique_ptr<OVCPMessage> reply = client.request(msg);
      delete msg;
      return reply;
   }
   uint32_t rcc(uint16_t code, uint32_t objectId, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      std::unique_ptr<OVCPMessage> reply = request(code, objectId, fill);
      return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
   }
};

// A request on one object and the result code it must get.
struct ObjectRequestCase
{
   uint16_t code;
   uint32_t objectId;
   uint32_t rcc;
};

inline void ExpectResults(LoggedInClient &client, std::initializer_list<ObjectRequestCase> cases)
{
   for (const ObjectRequestCase &c : cases)
      EXPECT_EQ(client.rcc(c.code, c.objectId), c.rcc) << "code " << c.code << " on " << c.objectId;
}

class ObjectSessionTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2);
   }
   void TearDown() override
   {
      clients.clear();
      // A closing session is no longer enumerated, yet it may still be
      // finishing a request (a script's run, say) that holds objects of the
      // store reset below; it leaves the registry only once its requests
      // have returned.
      EXPECT_TRUE(WaitUntil([] { return GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 0; }, 15000))
          << "every session ends with its connection";
      ThreadPoolDestroy(g_pollerThreadPool);
      g_pollerThreadPool = nullptr;
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ResetObjectStore();
   }

   // A user of a name no other test took.
   static uint32_t NewUser(const wchar_t *role)
   {
      static int s_count = 0;
      std::wstring name = std::wstring(role) + L"-" + std::to_wstring(++s_count);
      uint32_t id = 0;
      EXPECT_EQ(CreateNewUser(name.c_str(), false, &id), RCC_SUCCESS);
      return id;
   }

   LoggedInClient &connectAs(uint32_t userId, uint64_t systemRights = 0)
   {
      std::set<session_id_t> known = sessionIds();
      clients.push_back(std::make_unique<LoggedInClient>());
      LoggedInClient &c = *clients.back();
      c.userId = userId;
      EXPECT_TRUE(c.client.connect(InetAddress::LOOPBACK, GetClientListenerPort()));
      EXPECT_EQ(c.client.startEncryption(), RCC_SUCCESS);
      EXPECT_TRUE(WaitUntil(
          [&]
          {
             EnumerateClientSessions(
                 [&](ClientSession *session)
                 {
                    if (known.count(session->getId()) == 0)
                       c.session = session;
                 });
             return c.session != nullptr;
          }));
      if (c.session != nullptr)
         c.session->setUserForTest(userId, systemRights);
      return c;
   }

   // Who may see a node's credentials: a reader gets them masked, a user
   // who may modify the node or read its credentials does not, and only the
   // one who may modify it gets the secret the node is given here.
   struct CredentialViewer
   {
      const char *who;
      uint32_t userId;
      bool masked;
      bool seesSecret;
   };
   static std::vector<CredentialViewer> CredentialViewers(Node &node, uint32_t readerId)
   {
      node.setSharedSecret(L"agent-secret");
      uint32_t modifierId = NewUser(L"modifier");
      node.setUserAccess(modifierId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
      uint32_t credentialReaderId = NewUser(L"credential-reader");
      node.setUserAccess(credentialReaderId, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_CREDENTIALS);
      return {{"a reader", readerId, true, false},
              {"a user who may modify the node but not read its credentials", modifierId, true, false},
              {"a user who may read credentials", credentialReaderId, false, true}};
   }

   static std::set<session_id_t> sessionIds()
   {
      std::set<session_id_t> ids;
      EnumerateClientSessions([&ids](ClientSession *session) { ids.insert(session->getId()); });
      return ids;
   }

   std::vector<std::unique_ptr<LoggedInClient>> clients;
};

// The messages that follow a streaming request's first reply, up to and
// including the one for which isLast holds; empty when it never came.
inline std::vector<std::unique_ptr<OVCPMessage>> StreamUntil(OVCPTestClient &client, uint32_t requestId,
                                                             const std::function<bool(const OVCPMessage &)> &isLast)
{
   std::vector<std::unique_ptr<OVCPMessage>> stream;
   while (true)
   {
      std::unique_ptr<OVCPMessage> msg = client.waitForReply(requestId);
      if (msg == nullptr)
         return {};
      bool last = isLast(*msg);
      stream.push_back(std::move(msg));
      if (last)
         return stream;
   }
}
