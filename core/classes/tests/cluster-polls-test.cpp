// The three polls of a cluster, forced as a client forces them, and taken
// and run as the poll manager runs them. The status poll follows one
// resource through a sequence of polls of two members: "db-a", unreachable,
// whose interface objects the test changes, and "db-b", whose interface
// list its agent (the test agent on 127.0.0.1) gives or refuses; the events
// tell where the resource went and when the cluster went down and up. The
// configuration poll keeps the cluster below its members' subnets; the
// automatic-binding poll adds and removes nodes by filter.
#include "cluster-test-objects.h"
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"
#include "test-agent.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-events-templates.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Joins everything a poll sends into one string and ignores the request id. The line breaks in the
// expected texts come from the poll itself, since nothing is put between two messages.
class PollerMessages : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { messages += text; }

   std::wstring messages;
};

// The event's code, then for a resource event its name, the owner it had
// and the owner it got ("38 db db-b -> db-a").
std::wstring EventText(const PostedEvent &event)
{
   std::wstring text = std::to_wstring(event.code);
   // Parameters are taken in the order they were posted, and those with other names are dropped.
   // An event with none of these names is its code alone, as in "41", and one with an old owner
   // but no new one ends after the old, as in "39 db db-a".
   for (size_t i = 0; i < event.parameterNames.size(); i++)
   {
      std::wstring name = event.parameterNames[i].cstr();
      if (name == L"resourceName" || name == L"lastOwnerNodeName" || name == L"previousOwnerNodeName")
         text += L" " + std::wstring(event.parameterValues[i].cstr());
      else if (name == L"newOwnerNodeName")
         text += L" -> " + std::wstring(event.parameterValues[i].cstr());
   }
   return text;
}

// Gives each test its own cluster "pair" in zone 0, a recorder of posted events and a session that
// keeps the poll's text. The event templates are loaded once for the whole suite.
class ClusterPollTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(LoadEventTemplates()); }

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   }
   void TearDown() override { ResetObjectStore(); }

   // Events posted since the last call, as text.
   std::vector<std::wstring> newEvents()
   {
      // The recorder returns its whole list each time, so the index of the first unseen event is
      // kept between calls. A call therefore uses up what it returns: after a first call that saw
      // one event, the next starts at index 1.
      std::vector<PostedEvent> all = events.events();
      std::vector<std::wstring> texts;
      for (size_t i = m_seenEvents; i < all.size(); i++)
         texts.push_back(EventText(all[i]));
      m_seenEvents = all.size();
      return texts;
   }

   // As a client's forced poll runs: counted pending, then run.
   void poll(void (Pollable::*forcedPoll)(PollerInfo *, ClientSession *, uint32_t), PollType type)
   {
      // Cleared first, so the text afterwards is that of the last poll only. The 7 passed below is
      // a request id that the session ignores.
      session.messages.clear();
      (cluster->getPollable()->*forcedPoll)(RegisterPoller(type, cluster), &session, 7);
   }

   std::shared_ptr<Cluster> cluster;
   EventRecorder events;
   PollerMessages session;

 private:
   // Stays right only while the recorder's list grows; clearing the list would need this set back
   // to 0.
   size_t m_seenEvents = 0;
};
} // namespace

// The steps form one sequence and can't be reordered: the owner left by one step is the previous
// owner in the next. "38 db db-b -> db-a" in the second step needs the first to have given the
// resource to db-b.
TEST_F(ClusterPollTest, TheStatusPollFollowsTheResourceFromMemberToMember)
{
   // Started before the members are set up, because db-b needs the port it listens on.
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto a = Insert(std::make_shared<MemberNode>(L"db-a", Address(L"10.40.0.1"), 0));
   auto b = Insert(std::make_shared<MemberNode>(L"db-b", Address(L"127.0.0.1"), 0));
   b->setCapabilities(NC_IS_NATIVE_AGENT);
   b->setAgentPort(agent.port());
   a->setUnreachable(true);
   auto cached = Insert(std::make_shared<Interface>(L"eth0", a->getId(), 0));
   cached->addIpAddress(Address(L"10.40.0.1", 24));
   ASSERT_TRUE(NetObj::linkObjects(a, cached));
   ASSERT_TRUE(cluster->addNode(a));
   ASSERT_TRUE(cluster->addNode(b));
   // db-b's agent reports 10.0.0.2 on eth0.
   cluster->addResource({1, L"db", Address(L"10.0.0.2"), 0});

   // The first three flags set up the poll and the rest is what it must give. A null owner means
   // that the resource is held by nobody, and the message is one part of the poll's text, not all
   // of it.
   struct Step
   {
      const char *what;
      bool agentAnswers;
      bool cachedOnA;
      bool bReachable;
      std::vector<std::wstring> events;
      const wchar_t *owner;
      const wchar_t *message;
   };
   // On both members the owner stays db-a and no event is posted. When no member is reachable, 41
   // comes once and is not repeated in the next step. In the last step 42 must come before 40, as
   // the events are compared in order.
   const Step steps[] = {
       {"first seen on db-b", true, false, true, {L"40 db -> db-b"}, L"db-b", L"Resource db owner changed\r\n"},
       {"db-b unreadable, on db-a", false, true, true, {L"38 db db-b -> db-a"}, L"db-a", L"Cannot get interface list from db-b\r\n"},
       {"on both", true, true, true, {}, L"db-a", L"Resource db found on multiple nodes (possible failover in progress)\r\n"},
       {"on neither", false, false, true, {L"39 db db-a"}, nullptr, L"Polling resources\r\n"},
       {"no member reachable", true, false, false, {L"41"}, nullptr, L"Polling member nodes\r\n"},
       {"still none", true, false, false, {}, nullptr, L"Status poll finished\r\n"},
       {"db-b back", true, false, true, {L"42", L"40 db -> db-b"}, L"db-b", L"Resource db owner changed\r\n"},
   };
   int polls = 0;
   for (const Step &step : steps)
   {
      SCOPED_TRACE(step.what);
      // The agent's options outlast a step, so a refusal set for an earlier one has to be cleared
      // before this step chooses its own.
      agent.config().options.clear();
      if (!step.agentAnswers)
      {
         // Both the table and the list are refused, so that neither can supply the interfaces.
         agent.config().options["table:Net.Interfaces"] = "404";
         agent.config().options["list:Net.InterfaceList"] = "404";
      }
      // The state is set anew in each step, whatever the last one left: the second and third steps
      // both add the address, and the first deletes one that was never added.
      if (step.cachedOnA)
         cached->addIpAddress(Address(L"10.0.0.2", 8));
      else
         cached->deleteIpAddress(Address(L"10.0.0.2", 8));
      // db-a stays unreachable for the whole test, so this alone decides whether the cluster is
      // down, which the check of CLSF_DOWN relies on.
      b->setUnreachable(!step.bReachable);

      poll(&Pollable::doForcedStatusPoll, PollType::STATUS);
      polls++;
      // Called once per step, even where no event is expected, or events would be counted against
      // a later step.
      EXPECT_EQ(newEvents(), step.events);
      // No owner is stored as 0; a name other than "db-a" stands for db-b.
      uint32_t ownerId = (step.owner == nullptr) ? 0 : (wcscmp(step.owner, L"db-a") == 0) ? a->getId() : b->getId();
      EXPECT_EQ(cluster->getResources()[0].currentOwner, ownerId);
      EXPECT_NE(session.messages.find(step.message), std::wstring::npos) << Narrow(session.messages.c_str());
      EXPECT_EQ((cluster->getState() & CLSF_DOWN) != 0, !step.bReachable);
   }
   // Unreachable members are polled too, so after the seven steps both counters are 7.
   EXPECT_EQ(a->statusPolls, polls) << "members are polled whether they are due or not";
   EXPECT_EQ(b->statusPolls, polls);
   // A change of owner marks the resources modified, which is what gets the new owner saved.
   EXPECT_NE(cluster->getModified() & CHANGE_CLUSTER_RESOURCES, 0u);
   EXPECT_EQ(cluster->getPollState(0).getLastCompleted() != 0, true);
   EXPECT_FALSE(cluster->getPollState(0).isPending());
   agent.stop();
}

// The poll manager takes a poll pending before it runs it, and a member that
// was not due counts as pending for the poll its cluster runs anyway: every
// poll can be taken again once it ended.
TEST_F(ClusterPollTest, ScheduledPollsLeaveNothingPendingOnTheClusterOrItsMembers)
{
   auto member = Insert(std::make_shared<MemberNode>(L"db-a", Address(L"10.40.0.1"), 0));
   member->setUnreachable(true);
   // A poll completed just now makes the member not due, the case in which the cluster has to
   // count the poll as pending itself.
   member->getPollState(0).setLastCompleted(time(nullptr));
   ASSERT_TRUE(cluster->addNode(member));
   // Pairs the call that takes a poll pending with the one that runs it; the state is the index
   // that getPollState expects, such as 7 for automatic binding.
   struct Poll
   {
      const char *name;
      int state;
      bool (Pollable::*take)();
      void (Pollable::*run)(PollerInfo *);
      PollType type;
   };
   const Poll polls[] = {
       {"status", 0, &Pollable::lockForStatusPoll, &Pollable::doStatusPoll, PollType::STATUS},
       {"configuration", 1, &Pollable::lockForConfigurationPoll, &Pollable::doConfigurationPoll, PollType::CONFIGURATION},
       {"automatic binding", 7, &Pollable::lockForAutobindPoll, &Pollable::doAutobindPoll, PollType::AUTOBIND},
   };
   Pollable &pollable = *cluster->getPollable();
   for (const Poll &p : polls)
   {
      SCOPED_TRACE(p.name);
      // Running without a successful take would complete a poll that was never counted, so the
      // test stops here if the take fails.
      ASSERT_TRUE((pollable.*p.take)());
      (pollable.*p.run)(RegisterPoller(p.type, cluster));
      PollState &state = pollable.getPollState(p.state);
      EXPECT_NE(state.getLastCompleted(), 0);
      // Taking succeeds only if the run left nothing pending. The check itself takes one, which
      // the next line gives back.
      EXPECT_TRUE(state.takePending());
      state.complete(0);
   }
   // Of the three polls only the status poll reaches the member.
   EXPECT_EQ(member->statusPolls, 1);
   EXPECT_TRUE(member->getPollState(0).takePending());
}

// The second poll finds the cluster already down and posts nothing more. The unmanaged member is
// not polled, so it can't keep the cluster up.
TEST_F(ClusterPollTest, AClusterWithoutManagedMembersIsDownOnce)
{
   auto unmanaged = Insert(std::make_shared<MemberNode>(L"off", Address(L"10.41.0.1"), 0));
   unmanaged->setStatus(STATUS_UNMANAGED);
   ASSERT_TRUE(cluster->addNode(unmanaged));
   for (int i = 0; i < 2; i++)
      poll(&Pollable::doForcedStatusPoll, PollType::STATUS);
   EXPECT_EQ(newEvents(), std::vector<std::wstring>{L"41"});
   EXPECT_EQ(unmanaged->statusPolls, 0);
}

// At the start "lan" is above both members but not the cluster, and "old" is above the cluster but
// no member, so one link has to be made and one removed.
TEST_F(ClusterPollTest, TheConfigurationPollKeepsTheClusterBelowItsMembersSubnets)
{
   auto lan = Insert(std::make_shared<Subnet>(L"lan", Address(L"10.42.0.0", 24), 0));
   auto old = Insert(std::make_shared<Subnet>(L"old", Address(L"10.43.0.0", 24), 0));
   auto first = Insert(std::make_shared<Node>(L"first", Address(L"10.42.0.1"), 0));
   auto second = Insert(std::make_shared<Node>(L"second", Address(L"10.42.0.2"), 0));
   // Both members share the subnet, yet the expected text has a single "Bind to subnet lan" line.
   for (const auto &member : {first, second})
   {
      ASSERT_TRUE(NetObj::linkObjects(lan, member));
      ASSERT_TRUE(cluster->addNode(member));
   }
   ASSERT_TRUE(NetObj::linkObjects(old, cluster));

   poll(&Pollable::doForcedConfigurationPoll, PollType::CONFIGURATION);
   EXPECT_TRUE(lan->isDirectChild(cluster->getId()));
   EXPECT_FALSE(old->isDirectChild(cluster->getId()));
   EXPECT_EQ(session.messages,
             L"Bind cluster to subnets\r\n   Bind to subnet lan\r\n   Unbind from subnet old\r\nConfiguration poll finished\r\n");

   poll(&Pollable::doForcedConfigurationPoll, PollType::CONFIGURATION);
   EXPECT_EQ(session.messages, L"Bind cluster to subnets\r\nConfiguration poll finished\r\n")
       << "a subnet already above is not bound again";
   EXPECT_EQ(lan->getChildrenCount(OBJECT_CLUSTER), 1);
}

// Each node stands for one case: db-1 matches the filter, db-remote matches but is in zone 6, and
// web-1 is in the cluster's zone but doesn't match.
TEST_F(ClusterPollTest, TheBindingPollAddsMatchingNodesAndRemovesThemOnlyWhenItUnbinds)
{
   auto db = Insert(std::make_shared<Node>(L"db-1", Address(L"10.44.0.1"), 0));
   auto remote = Insert(std::make_shared<Node>(L"db-remote", Address(L"10.44.0.2"), 6));
   auto web = Insert(std::make_shared<Node>(L"web-1", Address(L"10.44.0.3"), 0));
   for (const auto &node : {db, remote})
      node->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   web->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
   cluster->setAutoBindFilter(0, L"return $node.role == \"db\";");

   // The filter is set but the flags are not, so the poll reports that binding is disabled and
   // ends there.
   poll(&Pollable::doForcedAutobindPoll, PollType::AUTOBIND);
   EXPECT_EQ(session.messages, L"Automatic object binding is disabled\r\n");

   // Flag 1 binds only; 3, used further down, also unbinds.
   cluster->setAutoBindFlags(1);
   poll(&Pollable::doForcedAutobindPoll, PollType::AUTOBIND);
   EXPECT_TRUE(cluster->isDirectChild(db->getId()));
   EXPECT_FALSE(cluster->isDirectChild(remote->getId()));
   EXPECT_FALSE(cluster->isDirectChild(web->getId()));
   EXPECT_NE(session.messages.find(L"   Adding node db-1\r\n"), std::wstring::npos);
   EXPECT_NE(session.messages.find(L"   Node db-remote not added - zone mismatch or node is being deleted\r\n"), std::wstring::npos);
   // The full events are needed here for their source and parameters, which the text form leaves
   // out. One event shows that the refused db-remote posted none.
   std::vector<PostedEvent> added = events.events();
   ASSERT_EQ(added.size(), 1u);
   EXPECT_EQ(added[0].code, static_cast<uint32_t>(SYS_CLUSTER_AUTOADD));
   // The event is posted on the management node and not on the cluster; the node and cluster names
   // are read by position, 1 and 3.
   EXPECT_EQ(added[0].sourceObjectId, g_dwMgmtNode);
   EXPECT_EQ(added[0].parameterValues[1], String(L"db-1"));
   EXPECT_EQ(added[0].parameterValues[3], String(L"pair"));

   // No node matches any more, but with the flags still at 1 the member stays.
   cluster->setAutoBindFilter(0, L"return false;");
   poll(&Pollable::doForcedAutobindPoll, PollType::AUTOBIND);
   EXPECT_TRUE(cluster->isDirectChild(db->getId())) << "unbinding is off";

   // Same filter as before, so the removal can only come from the unbind flag.
   cluster->setAutoBindFlags(3);
   poll(&Pollable::doForcedAutobindPoll, PollType::AUTOBIND);
   EXPECT_FALSE(cluster->isDirectChild(db->getId()));
   EXPECT_NE(session.messages.find(L"   Removing node db-1\r\n"), std::wstring::npos);
   ASSERT_EQ(events.events().size(), 2u);
   EXPECT_EQ(events.events()[1].code, static_cast<uint32_t>(SYS_CLUSTER_AUTOREMOVE));
}
