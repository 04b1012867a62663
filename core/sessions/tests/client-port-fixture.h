// The real client listener on a loopback port of its own choice, with the
// server key and a short key exchange time-out, and test clients connected
// to it that know the identifier of their session on the server.
//
// A test that needs a logged-in session and no user of its own marks the
// session authenticated itself, through the registry.
#pragma once

#include "ovcp-test-client.h"
#include "test-listener.h"

#include <ovcore-kernel-server-key.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovshutdown.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

// A test client and the identifier the registry gave its session.
struct PortClient
{
   OVCPTestClient client;
   session_id_t id = -1;
};

// The states a test client reaches over the wire before its requests.
enum class State
{
   Fresh,
   Encrypted,
   // Authenticated by the test, without a user, after a key exchange.
   LoggedIn,
   LoggedInUnencrypted
};

// What the listener's programs share: every setting the client manager reads
// at start-up is written before the listener starts.
inline void StartClientPortListener(THREAD *listener, int32_t maxSessions, uint32_t keepAliveSeconds, uint32_t loginTimeoutSeconds)
{
   if (g_serverKey == nullptr)
      g_serverKey = RSAGenerateKey(2048);
   ASSERT_TRUE(ConfigWriteInt(L"Client.KeepAliveInterval", static_cast<int32_t>(keepAliveSeconds), true));
   ASSERT_TRUE(ConfigWriteInt(L"Client.LoginTimeout", static_cast<int32_t>(loginTimeoutSeconds), true));
   *listener = StartTestClientListener(maxSessions);
}

inline void StopClientPortListener(THREAD listener)
{
   InitiateProcessShutdown();
   ThreadJoin(listener);
}

inline std::set<session_id_t> RegisteredSessionIds()
{
   std::set<session_id_t> ids;
   EnumerateClientSessions([&ids](ClientSession *session) { ids.insert(session->getId()); });
   return ids;
}

// The session cannot end while the action runs; false when no open session
// has the identifier.
inline bool WithSession(session_id_t id, const std::function<void(ClientSession *)> &action)
{
   bool found = false;
   EnumerateClientSessions(
       [&](ClientSession *session)
       {
          if (session->getId() != id)
             return;
          action(session);
          found = true;
       });
   return found;
}

// Stands in for a login where the user does not matter.
inline void MarkAuthenticated(const PortClient &peer)
{
   EXPECT_TRUE(WithSession(peer.id, [](ClientSession *session) { session->setFlag(CS_FLAG_AUTHENTICATED); }));
}

// True once the session has no request or key exchange in progress.
inline bool WaitForIdle(const PortClient &peer)
{
   return WaitUntil(
       [&]
       {
          int32_t pending = 0;
          WithSession(peer.id, [&pending](ClientSession *session) { pending = session->getPendingRequests(); });
          return pending == 0;
       },
       10000);
}

// Every test of a program is of this one suite, so that the listener starts
// once and stops at the end.
class ClientPortTest : public testing::Test
{
 protected:
   static constexpr uint32_t KEY_EXCHANGE_TIMEOUT_MS = 1000;

   // Keep-alives every second; the login time-out stays far beyond any test.
   static void SetUpTestSuite() { StartClientPortListener(&s_listener, 16, 1, 600); }
   static void TearDownTestSuite() { StopClientPortListener(s_listener); }

   void SetUp() override { g_clientKeyExchangeTimeout = KEY_EXCHANGE_TIMEOUT_MS; }
   void TearDown() override
   {
      m_clients.clear();
      EXPECT_TRUE(WaitUntil([] { return GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 0; }, 15000))
          << "every session ends with its connection";
   }

   // Connects and waits until the session is registered. Clients connect one
   // at a time, so the one identifier that was not there before is theirs.
   PortClient &connect()
   {
      return connectWith([](OVCPTestClient &client) { return client.connect(InetAddress::LOOPBACK, GetClientListenerPort()); });
   }
   // The same with open making the connection.
   PortClient &connectWith(const std::function<bool(OVCPTestClient &)> &open)
   {
      std::set<session_id_t> before = RegisteredSessionIds();
      m_clients.push_back(std::make_unique<PortClient>());
      PortClient &peer = *m_clients.back();
      EXPECT_TRUE(open(peer.client));
      EXPECT_TRUE(WaitUntil(
          [&]
          {
             for (session_id_t id : RegisteredSessionIds())
             {
                if (before.count(id) == 0)
                   peer.id = id;
             }
             return peer.id != -1;
          }))
          << "the session was not registered";
      return peer;
   }
   // The same from that loopback address.
   PortClient &connectFrom(const char *source)
   {
      return connectWith(
          [source](OVCPTestClient &client)
          {
             SOCKET s = ConnectTestClientFrom(source);
             if (s == INVALID_SOCKET)
                return false;
             client.adopt(s);
             return true;
          });
   }
   PortClient &connectEncrypted()
   {
      PortClient &peer = connect();
      EXPECT_EQ(peer.client.startEncryption(), RCC_SUCCESS);
      return peer;
   }
   PortClient &connectIn(State state)
   {
      PortClient &peer = (state == State::Fresh || state == State::LoggedInUnencrypted) ? connect() : connectEncrypted();
      if (state == State::LoggedIn || state == State::LoggedInUnencrypted)
         MarkAuthenticated(peer);
      return peer;
   }

   static inline THREAD s_listener = INVALID_THREAD_HANDLE;
   std::vector<std::unique_ptr<PortClient>> m_clients;
};
