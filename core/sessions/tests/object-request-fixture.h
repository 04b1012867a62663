// What the tests of the object requests share beside the agent requests'
// fixture: the "CLIENT" pool that deletions queue on, and sessions of real
// users of the user database, each holding on an object only the rights a
// test grants.
#pragma once

#include "agent-config-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-security-users.h>

#include <memory>
#include <string>

class ObjectRequestTest : public AgentRequestTest
{
 protected:
   void SetUp() override
   {
      AgentRequestTest::SetUp();
      ASSERT_TRUE(InitIdTable());
      g_clientThreadPool = ThreadPoolCreate(L"CLIENT", 1, 4);
   }
   void TearDown() override
   {
      ThreadPoolDestroy(g_clientThreadPool);
      g_clientThreadPool = nullptr;
      AgentRequestTest::TearDown();
   }

   // A session of a new user, authenticated and encrypted.
   std::unique_ptr<RecordingClientSession> userSession()
   {
      static int count = 0;
      std::wstring name = L"object-requests-" + std::to_wstring(getpid()) + L"-" + std::to_wstring(++count);
      uint32_t userId = 0;
      EXPECT_EQ(CreateNewUser(name.c_str(), false, &userId), static_cast<uint32_t>(RCC_SUCCESS));
      auto s = std::make_unique<RecordingClientSession>(userId);
      s->enterState(true, true);
      return s;
   }
   // The same user holding only the given system rights.
   std::unique_ptr<RecordingClientSession> userSession(uint64_t systemRights)
   {
      auto s = userSession();
      s->setUserForTest(s->getUserId(), systemRights);
      return s;
   }

   // The result code of a request whose fields fill sets.
   uint32_t result(RecordingClientSession &s, uint16_t code, const std::function<void(OVCPMessage &)> &fill)
   {
      return request(s, code, 0, fill)->getFieldAsUInt32(VID_RCC);
   }
   uint32_t result(uint16_t code, const std::function<void(OVCPMessage &)> &fill) { return result(session, code, fill); }

   // A new interface of the node, named as given.
   std::shared_ptr<Interface> interfaceOf(const std::shared_ptr<Node> &node, const wchar_t *name)
   {
      auto iface = Insert(std::make_shared<Interface>(name, name, nullptr, 2, InetAddressList(), 6, 0));
      NetObj::linkObjects(node, iface);
      return iface;
   }

   // A request on one object by one session and the result code it must get.
   struct RequestCase
   {
      const char *what;
      RecordingClientSession *s;
      uint16_t code;
      uint32_t objectId;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
   };
   void expectResults(std::initializer_list<RequestCase> cases)
   {
      for (const RequestCase &c : cases)
         EXPECT_EQ(request(*c.s, c.code, c.objectId, c.fill)->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
   }

   static std::wstring FieldText(const OVCPMessage &msg, uint32_t fieldId)
   {
      wchar_t text[1024];
      return msg.getFieldAsString(fieldId, text, 1024);
   }
};
