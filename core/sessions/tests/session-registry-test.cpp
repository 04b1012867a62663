// The session registry on sessions without a connection to a client: the
// identifier pool, the shared pollers' choice, the limits of sessions not
// logged in and the newcomer that closes the one waiting longest, counting,
// killing, notifying and the user's other sessions.
#include "recording-session.h"
#include "log-capture.h"
#include "wait-until.h"

#include <sessions/session-registry.h>

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-sessions-count.h>

#include <ovtime.h>
#include <ovwaiting-admission.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include <sys/socket.h>

namespace
{
class SessionRegistryTest : public testing::Test
{
 protected:
   void SetUp() override { ResetRegistry(256); }
   void TearDown() override
   {
      sessions.clear();
      DestroyClientSessionPollers();
      g_maxClientSessions = 256;
   }
   static void ResetRegistry(int32_t maxSessions)
   {
      g_maxClientSessions = maxSessions;
      InitClientSessionRegistry();
   }
   RecordingSession *add(uint32_t userId, const wchar_t *loginName = L"", bool authenticated = true)
   {
      sessions.push_back(std::make_unique<RecordingSession>(userId, loginName, authenticated));
      EXPECT_TRUE(sessions.back()->enroll());
      return sessions.back().get();
   }

   std::vector<std::unique_ptr<RecordingSession>> sessions;
};

TEST_F(SessionRegistryTest, IdentifiersAreLimitedAndReusedLastFreedFirst)
{
   ResetRegistry(2);
   RecordingSession first(1), second(1), third(1);
   ASSERT_TRUE(first.enroll());
   ASSERT_TRUE(second.enroll());
   EXPECT_EQ(first.getId(), 0);
   EXPECT_EQ(second.getId(), 1);
   EXPECT_FALSE(third.enroll()) << "a third session over \"MaxClientSessions\" 2";
   EXPECT_EQ(third.getId(), -1);
   EXPECT_EQ(GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr), 2);

   first.leave();
   second.leave();
   ASSERT_TRUE(third.enroll());
   EXPECT_EQ(third.getId(), 1) << "the identifier freed last is given first";
   ASSERT_TRUE(first.enroll());
   EXPECT_EQ(first.getId(), 0);
}

// With cap C a poller carries at most C - 1 sessions, except that a new
// poller always takes the session it was made for; the cap is cut to 63.
TEST_F(SessionRegistryTest, PollerChoiceFollowsTheCap)
{
   struct Case
   {
      const wchar_t *cap;
      int sessions;
      size_t pollers;
      int32_t sessionsOnFirst;
   } cases[] = {{L"2", 4, 4, 1}, {L"3", 5, 3, 2}, {L"1", 3, 3, 1}, {L"63", 63, 2, 62}, {L"100", 63, 2, 62}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "cap " << c.cap);
      ASSERT_TRUE(ConfigWriteStr(L"ClientConnector.MaxSessionsPerPoller", c.cap, true));
      ResetRegistry(64);
      std::vector<std::unique_ptr<ClientSession>> connected;
      std::set<BackgroundSocketPollerHandle *> pollers;
      for (int i = 0; i < c.sessions; i++)
      {
         // Logged in, so that only the pollers' cap counts.
         connected.push_back(std::make_unique<ClientSession>());
         connected.back()->setFlag(CS_FLAG_AUTHENTICATED);
         ASSERT_EQ(RegisterConnectedClientSession(connected.back().get()), SessionAdmission::Admitted);
         pollers.insert(connected.back()->getPoller());
      }
      EXPECT_EQ(pollers.size(), c.pollers);
      EXPECT_EQ(connected.front()->getPoller()->usageCount.load(), c.sessionsOnFirst);
      for (auto &session : connected)
         UnregisterClientSession(session->getId());
      connected.clear();
      DestroyClientSessionPollers();
   }
}

TEST_F(SessionRegistryTest, RefusedConnectionTakesNoPoller)
{
   ResetRegistry(1);
   ClientSession admitted, refused;
   ASSERT_EQ(RegisterConnectedClientSession(&admitted), SessionAdmission::Admitted);
   EXPECT_EQ(RegisterConnectedClientSession(&refused), SessionAdmission::RegistryFull);
   EXPECT_EQ(refused.getPoller(), nullptr);
   EXPECT_EQ(admitted.getPoller()->usageCount.load(), 1);
   UnregisterClientSession(admitted.getId());
}

// Sessions from one address that never log in, registered until one is
// refused: how many are admitted, and why the next is not. An IPv6 peer
// numbers its addresses within one /64, which counts as one address.
TEST_F(SessionRegistryTest, SessionsNotLoggedInKeepToTheirShareAndTheirAddressCap)
{
   struct Case
   {
      const wchar_t *share;
      const wchar_t *perAddress;
      int32_t maxSessions;
      size_t admitted;
      SessionAdmission refusal;
      // The peer's address, or with numbered its prefix before a running
      // number; then an address of another group.
      const wchar_t *peer = L"192.0.2.7";
      bool numbered = false;
      const wchar_t *other = L"192.0.2.8";
   } cases[] = {{L"50", L"0", 8, 4, SessionAdmission::PreLoginShareFull},
                {L"0", L"0", 8, 1, SessionAdmission::PreLoginShareFull},
                {L"150", L"0", 8, 8, SessionAdmission::RegistryFull},
                {L"75", L"0", 2, 2, SessionAdmission::RegistryFull},
                {L"100", L"3", 8, 3, SessionAdmission::AddressCapReached},
                {L"100", L"3", 8, 3, SessionAdmission::AddressCapReached, L"2001:db8:7:7::", true, L"2001:db8:7:8::1"},
                {L"100", L"0", 8, 8, SessionAdmission::RegistryFull, L"2001:db8:7:7::", true, L"2001:db8:7:8::1"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "share " << c.share << ", per address " << c.perAddress << ", sessions " << c.maxSessions << ", "
                                      << testing::PrintToString(std::wstring(c.peer)));
      ASSERT_TRUE(ConfigWriteStr(L"Client.PreLoginSessionShare", c.share, true));
      ASSERT_TRUE(ConfigWriteStr(L"Client.MaxPreLoginSessionsPerAddress", c.perAddress, true));
      ResetRegistry(c.maxSessions);
      std::vector<std::unique_ptr<ClientSession>> admitted;
      SessionAdmission admission = SessionAdmission::Admitted;
      while (admission == SessionAdmission::Admitted)
      {
         std::wstring peer = std::wstring(c.peer) + (c.numbered ? std::to_wstring(admitted.size() + 1) : L"");
         auto session = std::make_unique<ClientSession>(INVALID_SOCKET, InetAddress::parse(peer.c_str()));
         admission = RegisterConnectedClientSession(session.get());
         if (admission == SessionAdmission::Admitted)
            admitted.push_back(std::move(session));
      }
      EXPECT_EQ(admitted.size(), c.admitted);
      EXPECT_EQ(admission, c.refusal);
      auto other = std::make_unique<ClientSession>(INVALID_SOCKET, InetAddress::parse(c.other));
      if (c.refusal == SessionAdmission::AddressCapReached)
         EXPECT_EQ(RegisterConnectedClientSession(other.get()), SessionAdmission::Admitted) << "another address has a cap of its own";
      for (auto &session : admitted)
         UnregisterClientSession(session->getId());
      if (other->getId() != -1)
         UnregisterClientSession(other->getId());
      admitted.clear();
      other.reset();
      DestroyClientSessionPollers();
   }
   ConfigDelete(L"Client.PreLoginSessionShare");
   ConfigDelete(L"Client.MaxPreLoginSessionsPerAddress");
}

// The registry's clock runs in milliseconds: sessions registered a tick
// apart have a definite order of waiting.
void NextMillisecond()
{
   int64_t now = GetMonotonicClockTime();
   EXPECT_TRUE(WaitUntil([now] { return GetMonotonicClockTime() > now; }));
}

// Sessions not logged in, each over a socket pair whose other end the test
// reads, fill a share of 4 with no grace: each newcomer takes the place of
// the one waiting longest, which hears nothing but the end of its
// connection; logged-in sessions and those already closing keep out of it.
TEST_F(SessionRegistryTest, ANewcomerToAFullShareClosesTheSessionWaitingLongest)
{
   ASSERT_TRUE(ConfigWriteStr(L"Client.PreLoginSessionShare", L"50", true));
   ResetRegistry(8);
   SetPreLoginGraceMs(0);
   struct Connected
   {
      std::unique_ptr<ClientSession> session;
      SOCKET peerEnd;
   };
   std::vector<Connected> connected;
   auto connect = [&connected](const char *address)
   {
      int ends[2];
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
      connected.push_back({std::make_unique<ClientSession>(ends[0], InetAddress::parse(address)), ends[1]});
      SessionAdmission admission = RegisterConnectedClientSession(connected.back().session.get());
      NextMillisecond();
      return admission;
   };
   auto closed = [&connected](size_t i)
   {
      char byte;
      return connected[i].session->isClosing() && (recv(connected[i].peerEnd, &byte, 1, MSG_DONTWAIT) == 0);
   };
   ASSERT_EQ(connect("192.0.2.1"), SessionAdmission::Admitted);
   connected[0].session->setFlag(CS_FLAG_AUTHENTICATED);
   for (const char *address : {"192.0.2.2", "192.0.2.3", "2001:db8::1", "2001:db8:0:1::1"})
      ASSERT_EQ(connect(address), SessionAdmission::Admitted);

   // Those closing already make no room and are not chosen again. Each
   // newcomer comes from an address of its own, so that every address
   // holds one place and the longest waiting gives its place up.
   const char *newcomers[] = {"192.0.2.9", "192.0.2.10", "192.0.2.11"};
   for (size_t displaced : {1, 2, 3})
   {
      ASSERT_EQ(connect(newcomers[displaced - 1]), SessionAdmission::Admitted) << displaced;
      for (size_t i = 0; i < connected.size(); i++)
         EXPECT_EQ(connected[i].session->isClosing(), (i >= 1) && (i <= displaced)) << "session " << i << ", newcomer " << displaced;
      EXPECT_TRUE(closed(displaced)) << "its connection ended, without a notice";
   }
   EXPECT_EQ(connect("192.0.2.12"), SessionAdmission::RegistryFull) << "the closing sessions still hold their identifiers";

   for (Connected &c : connected)
   {
      if (c.session->getId() != -1)
         UnregisterClientSession(c.session->getId());
      closesocket(c.peerEnd);
   }
   connected.clear();
   SetPreLoginGraceMs(DEFAULT_WAITING_GRACE_MS);
   ConfigDelete(L"Client.PreLoginSessionShare");
}

TEST_F(SessionRegistryTest, CountFiltersCombine)
{
   add(0, L"system")->setClientType(CLIENT_TYPE_DESKTOP);
   add(5, L"alice")->setClientType(CLIENT_TYPE_WEB);
   add(6, L"Alice")->setClientType(CLIENT_TYPE_APP);
   add(7, L"", false)->setClientType(CLIENT_TYPE_TABLET);
   add(8, L"bob")->setClientType(CLIENT_TYPE_TABLET);
   sessions.back()->setFlag(CS_FLAG_CONNECTION_BROKEN);
   struct Case
   {
      bool includeSystemUser;
      bool includeUnauthenticated;
      ClientTypeFilter type;
      const wchar_t *loginName;
      int expected;
   } cases[] = {
       {true, true, CLIENT_TYPE_ANY, nullptr, 5},   {false, true, CLIENT_TYPE_ANY, nullptr, 4},     {true, false, CLIENT_TYPE_ANY, nullptr, 4},
       {false, false, CLIENT_TYPE_ANY, nullptr, 3}, {true, true, CLIENT_TYPE_TABLET, nullptr, 2},   {true, false, CLIENT_TYPE_TABLET, nullptr, 1},
       {true, true, CLIENT_TYPE_APP, nullptr, 1},   {true, true, CLIENT_TYPE_MOBILE, nullptr, 0},   {true, true, CLIENT_TYPE_ANY, L"alice", 1},
       {true, true, CLIENT_TYPE_WEB, L"Alice", 0},  {false, true, CLIENT_TYPE_DESKTOP, L"system", 0},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.includeSystemUser << c.includeUnauthenticated << " type " << c.type);
      EXPECT_EQ(GetSessionCount(c.includeSystemUser, c.includeUnauthenticated, c.type, c.loginName), c.expected);
   }
}

TEST_F(SessionRegistryTest, KillEndsOnlyTheSessionNamed)
{
   RecordingSession *victim = add(5);
   RecordingSession *bystander = add(6);
   EXPECT_FALSE(KillClientSession(77));
   EXPECT_FALSE(KillClientSession(-1));
   EXPECT_FALSE(victim->isClosing());
   EXPECT_TRUE(victim->notices.empty());

   EXPECT_TRUE(KillClientSession(victim->getId()));
   EXPECT_TRUE(victim->isClosing());
   ASSERT_EQ(victim->notices.size(), 1u);
   EXPECT_EQ(victim->notices[0].first, static_cast<uint32_t>(NOTIFY_SESSION_KILLED));
   EXPECT_FALSE(bystander->isClosing());
   EXPECT_TRUE(bystander->notices.empty());
}

TEST_F(SessionRegistryTest, NotifyReachesTheSessionNamed)
{
   RecordingSession *target = add(5);
   RecordingSession *other = add(6);
   EXPECT_FALSE(NotifyClientSession(77, 42, 1));
   EXPECT_TRUE(NotifyClientSession(target->getId(), 42, 7));
   ASSERT_EQ(target->notices.size(), 1u);
   EXPECT_EQ(target->notices[0], std::make_pair(42u, 7u));
   EXPECT_TRUE(other->notices.empty());
}

TEST_F(SessionRegistryTest, LoggedInCountsSessionsBeforeTheirLoginCompletes)
{
   add(5, L"", false);
   EXPECT_TRUE(IsLoggedIn(5)) << "a session waiting for its second factor";
   EXPECT_FALSE(IsLoggedIn(6));
}

TEST_F(SessionRegistryTest, CloseOtherSessionsKeepsTheOneGivenAndOtherUsers)
{
   LogCapture log;
   RecordingSession *first = add(5);
   RecordingSession *kept = add(5);
   RecordingSession *third = add(5, L"", false);
   RecordingSession *otherUser = add(6);
   CloseOtherSessions(5, kept->getId());
   EXPECT_TRUE(first->isClosing());
   EXPECT_TRUE(third->isClosing());
   EXPECT_FALSE(kept->isClosing());
   EXPECT_FALSE(otherUser->isClosing());
   EXPECT_TRUE(log.contains(L"CloseOtherSessions(5,1): disconnecting session 0"));
   EXPECT_TRUE(log.contains(L"CloseOtherSessions(5,1): disconnecting session 2"));
}

TEST_F(SessionRegistryTest, EnumerationSkipsClosingSessions)
{
   add(5);
   add(6)->setFlag(CS_FLAG_TERMINATED);
   add(7)->setFlag(CS_FLAG_CONNECTION_BROKEN);
   std::vector<uint32_t> users;
   EnumerateClientSessions([&users](ClientSession *session) { users.push_back(session->getUserId()); });
   EXPECT_EQ(users, std::vector<uint32_t>{5});
}
} // namespace
