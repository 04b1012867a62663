// User agent notifications reaching the agents below their targets (each
// node with the user support application on a test agent of its own, once
// per path to it), recalls, what a node's configuration poll is handed, and
// the expiry on a test clock, on a SQLite file, then on the PostgreSQL
// test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "test-agent.h"

#include <ovcore-classes-container.h>
#include <ovcore-config-tools-user-agent.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovdb.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int64_t DAY = 86400;
time_t s_now = 1800000000;

time_t TestClock()
{
   return s_now;
}

bool WaitUntil(const std::function<bool()> &condition)
{
   for (int i = 0; i < 1000; i++)
   {
      if (condition())
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return condition();
}

std::wstring TextField(const OVCPMessage &message, uint32_t fieldId)
{
   wchar_t text[2048];
   return message.getFieldAsString(fieldId, text, 2048);
}

// The ids of the notifications a poll of the node hands its agent.
std::vector<uint32_t> PolledIds(const NetObj &node)
{
   OVCPMessage msg(CMD_UPDATE_UA_NOTIFICATIONS, 1);
   FillUserAgentNotificationsMessage(&msg, node);
   std::vector<uint32_t> ids;
   for (int32_t i = 0; i < msg.getFieldAsInt32(VID_UA_NOTIFICATION_COUNT); i++)
      ids.push_back(msg.getFieldAsUInt32(VID_LIST_BASE + 10 * i));
   return ids;
}

// The ids of all notifications in memory.
std::vector<uint32_t> ListedIds()
{
   OVCPMessage msg;
   FillUserAgentNotificationListMessage(&msg);
   std::vector<uint32_t> ids;
   for (int32_t i = 0; i < msg.getFieldAsInt32(VID_UA_NOTIFICATION_COUNT); i++)
      ids.push_back(msg.getFieldAsUInt32(VID_LIST_BASE + 10 * i));
   return ids;
}

bool Contains(const std::vector<uint32_t> &ids, uint32_t id)
{
   return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class UserAgentNotificationTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      SetUserAgentNotificationsClock(TestClock);
      InitObjects();
      ASSERT_TRUE(desktopAgent.start());
      ASSERT_TRUE(serverAgent.start());
      desktop = agentNode(L"desktop", desktopAgent, NC_HAS_USER_AGENT);
      server = agentNode(L"server", serverAgent, 0);
      site = Insert(std::make_shared<Container>(L"site"));
      floor = Insert(std::make_shared<Container>(L"floor"));
      NetObj::linkObjects(site, desktop);
      NetObj::linkObjects(site, server);
      NetObj::linkObjects(site, floor);
      NetObj::linkObjects(floor, desktop);
   }
   void TearDown() override
   {
      desktopAgent.stop();
      serverAgent.stop();
      SetUserAgentNotificationsClock(nullptr);
      ResetObjectStore();
   }

   std::shared_ptr<Node> agentNode(const wchar_t *name, TestAgent &agent, uint64_t extraCapabilities)
   {
      auto node = Insert(std::make_shared<Node>(name, InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT | extraCapabilities);
      node->setAgentPort(agent.port());
      return node;
   }

   // Creates the notification and releases the caller's reference.
   uint32_t create(const std::vector<uint32_t> &targets, int64_t start, int64_t end, const std::wstring &text = L"reboot at 5")
   {
      UserAgentNotificationItem *item = CreateUserAgentNotificationItem(text.c_str(), targets, start, end, true, 7);
      uint32_t id = item->getId();
      item->decRefCount();
      return id;
   }

   TestAgent desktopAgent, serverAgent;
   std::shared_ptr<Node> desktop, server;
   std::shared_ptr<Container> site, floor;
};
} // namespace

TEST_F(UserAgentNotificationTest, ANotificationReachesUserAgentsBelowItsTargetsOncePerPathAndSoDoesItsRecall)
{
   uint32_t id = create({site->getId()}, s_now, s_now + DAY, std::wstring(1500, L'm'));
   ASSERT_TRUE(WaitUntil([&] { return desktopAgent.countReceived(CMD_ADD_USER_AGENT_NOTIFICATION) == 2; }))
       << "through the site and through its floor";
   std::shared_ptr<OVCPMessage> sent = desktopAgent.lastReceived(CMD_ADD_USER_AGENT_NOTIFICATION);
   EXPECT_EQ(sent->getFieldAsUInt32(VID_LIST_BASE), id);
   EXPECT_EQ(TextField(*sent, VID_LIST_BASE + 1), std::wstring(1023, L'm'));
   EXPECT_EQ(sent->getFieldAsInt64(VID_LIST_BASE + 2), s_now);
   EXPECT_EQ(sent->getFieldAsInt64(VID_LIST_BASE + 3), s_now + DAY);
   EXPECT_EQ(sent->getFieldAsInt16(VID_LIST_BASE + 4), 1);
   EXPECT_FALSE(sent->isFieldExist(VID_LIST_BASE + 5)) << "agents get the short form";
   EXPECT_EQ(QueryValue((L"SELECT objects FROM user_agent_notifications WHERE id=" + std::to_wstring(id)).c_str()),
             std::to_wstring(site->getId()));

   uint32_t direct = create({desktop->getId(), floor->getId()}, s_now, s_now + DAY);
   ASSERT_TRUE(WaitUntil([&] { return desktopAgent.countReceived(CMD_ADD_USER_AGENT_NOTIFICATION) == 4; }));

   UserAgentNotificationItem *recalled = RecallUserAgentNotificationItem(id);
   ASSERT_NE(recalled, nullptr);
   recalled->decRefCount();
   EXPECT_EQ(RecallUserAgentNotificationItem(id), nullptr) << "a recall happens once";
   ASSERT_TRUE(WaitUntil([&] { return desktopAgent.countReceived(CMD_RECALL_USER_AGENT_NOTIFICATION) == 2; }));
   EXPECT_EQ(desktopAgent.lastReceived(CMD_RECALL_USER_AGENT_NOTIFICATION)->getFieldAsUInt32(VID_LIST_BASE), id);
   EXPECT_EQ(QueryValue((L"SELECT recall FROM user_agent_notifications WHERE id=" + std::to_wstring(id)).c_str()), L"1");
   EXPECT_EQ(PolledIds(*desktop), std::vector<uint32_t>{direct}) << "a recalled notification leaves the polls";

   EXPECT_EQ(serverAgent.countReceived(CMD_ADD_USER_AGENT_NOTIFICATION), 0u) << "no user support application there";
   EXPECT_EQ(serverAgent.countReceived(CMD_RECALL_USER_AGENT_NOTIFICATION), 0u);
}

TEST_F(UserAgentNotificationTest, APollIsHandedTheValidNotificationsAimedAtTheNodeOrAParent)
{
   uint32_t throughFloor = create({floor->getId()}, s_now, s_now + DAY);
   uint32_t endingNow = create({desktop->getId()}, s_now - DAY, s_now);
   uint32_t withoutEnd = create({desktop->getId()}, s_now, 0);
   uint32_t ended = create({site->getId()}, s_now - DAY, s_now - 1);
   uint32_t elsewhere = create({server->getId()}, s_now, s_now + DAY);
   uint32_t noTargets = create({}, s_now, s_now + DAY);

   EXPECT_EQ(PolledIds(*desktop), (std::vector<uint32_t>{throughFloor, endingNow}));
   EXPECT_EQ(PolledIds(*server), std::vector<uint32_t>{elsewhere});
   for (uint32_t id : {withoutEnd, ended, noTargets})
      EXPECT_TRUE(Contains(ListedIds(), id)) << id << " is kept, only not polled";
}

TEST_F(UserAgentNotificationTest, ExpiredNotificationsLeaveMemoryAndTableUnlessStillReferenced)
{
   uint32_t withoutEnd = create({desktop->getId()}, s_now, 0);
   uint32_t ending = create({desktop->getId()}, s_now, s_now + DAY);
   UserAgentNotificationItem *held = CreateUserAgentNotificationItem(L"held", {desktop->getId()}, s_now, s_now + DAY, false, 7);
   uint32_t recent = create({desktop->getId()}, s_now + 20 * DAY, s_now + 40 * DAY);
   ASSERT_TRUE(WaitUntil([&] { return desktopAgent.countReceived(CMD_ADD_USER_AGENT_NOTIFICATION) == 4; }));

   s_now += 31 * DAY + 1;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DeleteExpiredUserAgentNotifications(hdb, 30 * DAY);
   DBConnectionPoolReleaseConnection(hdb);

   std::vector<uint32_t> listed = ListedIds();
   EXPECT_FALSE(Contains(listed, withoutEnd)) << "created more than the retention time ago";
   EXPECT_FALSE(Contains(listed, ending));
   EXPECT_TRUE(Contains(listed, held->getId())) << "still referenced";
   EXPECT_TRUE(Contains(listed, recent));
   for (uint32_t id : {withoutEnd, ending, held->getId()})
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM user_agent_notifications WHERE id=" + std::to_wstring(id)).c_str()), L"0") << id;
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM user_agent_notifications WHERE id=" + std::to_wstring(recent)).c_str()), L"1");
   held->decRefCount();
}

TEST_F(UserAgentNotificationTest, ATargetListIsStoredWholeOrRefusedBeforeItOverflowsItsColumn)
{
   std::vector<uint32_t> sixty;
   for (uint32_t i = 0; i < 60; i++)
      sixty.push_back(10000 + i);
   EXPECT_TRUE(UserAgentNotificationTargetsFit(sixty));
   uint32_t id = create(sixty, s_now, s_now + DAY);
   std::wstring stored;
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          stored = QueryValue((L"SELECT objects FROM user_agent_notifications WHERE id=" + std::to_wstring(id)).c_str());
          return !stored.empty();
       }));
   EXPECT_EQ(stored.size(), 359u);
   EXPECT_EQ(stored.substr(0, 12), L"10000,10001,");

   std::vector<uint32_t> tooMany(171, 100000); // 171 six-digit ids: 1196 characters
   EXPECT_FALSE(UserAgentNotificationTargetsFit(tooMany));
   // 146 six-digit ids with their commas and one more comma: 1022 characters.
   std::vector<uint32_t> edge(146, 100000);
   struct
   {
      uint32_t last;
      bool fits;
   } lasts[] = {{10000, false}, {10, false}, {1, true}};
   for (const auto &l : lasts)
   {
      edge.push_back(l.last);
      EXPECT_EQ(UserAgentNotificationTargetsFit(edge), l.fits) << l.last;
      edge.pop_back();
   }
}

TEST_F(UserAgentNotificationTest, TimesPast2038AreStoredWholeAndANegativeEndIsNone)
{
   time_t today = s_now;
   s_now = 2200000000;
   uint32_t late = create({desktop->getId()}, s_now, s_now + 365 * DAY);
   uint32_t negative = create({desktop->getId()}, -DAY, -1);
   std::wstring row = L" FROM user_agent_notifications WHERE id=";
   ASSERT_TRUE(WaitUntil([&] { return QueryValue((L"SELECT count(*)" + row + std::to_wstring(negative)).c_str()) == L"1"; }));
   ASSERT_TRUE(WaitUntil([&] { return QueryValue((L"SELECT count(*)" + row + std::to_wstring(late)).c_str()) == L"1"; }));
   EXPECT_EQ(QueryValue((L"SELECT start_time" + row + std::to_wstring(late)).c_str()), L"2200000000");
   EXPECT_EQ(QueryValue((L"SELECT end_time" + row + std::to_wstring(late)).c_str()), std::to_wstring(2200000000 + 365 * DAY));
   EXPECT_EQ(QueryValue((L"SELECT creation_time" + row + std::to_wstring(late)).c_str()), L"2200000000");
   EXPECT_EQ(QueryValue((L"SELECT start_time" + row + std::to_wstring(negative)).c_str()), L"0");
   EXPECT_EQ(QueryValue((L"SELECT end_time" + row + std::to_wstring(negative)).c_str()), L"0");

   // An end after 2038 entered today.
   s_now = today;
   uint32_t planned = create({desktop->getId()}, s_now, 2200000000);
   ASSERT_TRUE(WaitUntil([&] { return QueryValue((L"SELECT count(*)" + row + std::to_wstring(planned)).c_str()) == L"1"; }));
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DeleteExpiredUserAgentNotifications(hdb, 30 * DAY);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue((L"SELECT end_time" + row + std::to_wstring(planned)).c_str()), L"2200000000");
   EXPECT_TRUE(Contains(PolledIds(*desktop), planned));
   EXPECT_TRUE(Contains(ListedIds(), negative)) << "without an end it lasts the retention time past its creation";
}
