// Containers and collectors gather nodes by filter in the nodes'
// configuration polls: a node bound once with its event, left where it is
// when the filter says so again, removed only when the container unbinds
// automatically, refused without change where the binding would make a
// loop, and passed over by deleted containers and failing filters.
#include "automatic-rules-fixture.h"
#include "log-capture.h"
#include "posted-event-parameters.h"

#include <ovcore-classes-collector.h>
#include <ovcore-events-codes.h>

namespace
{
// Each test inserts containers with filter scripts, lets the rules run, and compares the
// containers' children with the session messages and the posted events. Most go through a
// configuration poll of the node web, whose role attribute decides whether ROLE_FILTER matches;
// the loop test calls the collector's membership update directly. Events add up over a test, while
// the messages are those of the latest poll.
const uint32_t BIND_ONLY = 1;

class ContainerAutoBindTest : public AutomaticRulesTest
{
 protected:
   std::shared_ptr<Container> addContainer(const wchar_t *name, const wchar_t *filter, uint32_t flags)
   {
      auto container = Insert(std::make_shared<Container>(name));
      container->setAutoBindFilter(0, filter);
      container->setAutoBindFlags(flags);
      return container;
   }
};
} // namespace

TEST_F(ContainerAutoBindTest, NodeIsBoundOnceAndRemovedWhenTheContainerUnbinds)
{
   // The two containers share a filter and differ only in their flags, so their different fate
   // after the role change comes from the unbind flag alone.
   auto servers = addContainer(L"web servers", ROLE_FILTER, BIND_AND_UNBIND);
   auto kept = addContainer(L"kept", ROLE_FILTER, BIND_ONLY);

   poll(web);
   EXPECT_TRUE(servers->isDirectChild(web->getId()));
   EXPECT_TRUE(kept->isDirectChild(web->getId()));
   EXPECT_TRUE(reported(L"   Binding to Container web servers\r\n"));
   std::vector<PostedEvent> bound = eventsOf(SYS_CONTAINER_AUTOBIND);
   ASSERT_EQ(bound.size(), 2u);
   // The management node is the source of the event, so node and container can be told only from
   // the parameters.
   EXPECT_EQ(bound[0].sourceObjectId, g_dwMgmtNode);
   EXPECT_EQ(ParameterNames(bound[0]), (std::vector<std::wstring>{L"nodeId", L"nodeName", L"containerId", L"containerName"}));
   wchar_t containerId[16];
   // The id is written as eight upper-case hex digits: 300 becomes 0x0000012C.
   swprintf(containerId, 16, L"0x%08X", servers->getId());
   EXPECT_EQ(Parameter(bound[0], L"containerId"), containerId);
   EXPECT_EQ(Parameter(bound[0], L"nodeName"), L"web1");

   poll(web);
   // Only the two headings remain: a node that is already bound gives neither a message nor a
   // further event.
   EXPECT_EQ(session.messages,
             (std::vector<std::wstring>{L"Processing template automatic apply rules\r\n", L"Processing container autobind rules\r\n"}));
   EXPECT_EQ(eventsOf(SYS_CONTAINER_AUTOBIND).size(), 2u);

   web->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   poll(web);
   EXPECT_FALSE(servers->isDirectChild(web->getId()));
   EXPECT_TRUE(kept->isDirectChild(web->getId()));
   EXPECT_TRUE(reported(L"   Removing from Container web servers\r\n"));
   std::vector<PostedEvent> unbound = eventsOf(SYS_CONTAINER_AUTOUNBIND);
   ASSERT_EQ(unbound.size(), 1u);
   EXPECT_EQ(Parameter(unbound[0], L"containerName"), L"web servers");
}

TEST_F(ContainerAutoBindTest, BindingIntoADescendantIsRefusedOnEveryPoll)
{
   auto collector = Insert(std::make_shared<Collector>(L"site"));
   auto inner = addContainer(L"inner", L"return true;", BIND_ONLY);
   // The parent comes first. The collector now holds inner, whose filter accepts everything, so
   // binding the collector into inner would close a loop.
   ASSERT_TRUE(NetObj::linkObjects(collector, inner));
   LogCapture log(4);
   for (int i = 0; i < 2; i++)
      collector->updateContainerMembership();
   // One refusal is logged for each of the two calls, so the first leaves nothing behind that
   // silences the second.
   EXPECT_EQ(log.count(L"(RCC=19)"), 2u) << log.dump();
   EXPECT_FALSE(inner->isDirectChild(collector->getId()));
   EXPECT_TRUE(eventsOf(SYS_CONTAINER_AUTOBIND).empty());
}

TEST_F(ContainerAutoBindTest, DeletedContainersAndFailingFiltersDecideNothing)
{
   auto deleted = addContainer(L"deleted", ROLE_FILTER, BIND_ONLY);
   deleted->deleteObject();
   auto failing = addContainer(L"failing", L"return NoSuchFunction();", BIND_ONLY);
   // Null is neither yes nor no. The container may unbind and already holds web, so taking null
   // for false would remove the node.
   auto undecided = addContainer(L"undecided", L"return null;", BIND_AND_UNBIND);
   // Inserted after the failing filter, to show that a script error does not keep other containers
   // from binding.
   auto later = addContainer(L"later", ROLE_FILTER, BIND_ONLY);
   ASSERT_TRUE(NetObj::linkObjects(undecided, web));

   poll(web);
   EXPECT_FALSE(deleted->isDirectChild(web->getId()));
   EXPECT_FALSE(failing->isDirectChild(web->getId()));
   EXPECT_TRUE(undecided->isDirectChild(web->getId()));
   EXPECT_TRUE(later->isDirectChild(web->getId()));
   EXPECT_EQ(eventsOf(SYS_CONTAINER_AUTOBIND).size(), 1u);
}

TEST_F(ContainerAutoBindTest, RulesStayQuietWhileTheServerFlagIsOff)
{
   auto servers = addContainer(L"web servers", ROLE_FILTER, BIND_ONLY);
   ClearServerFlag(AF_AUTOBIND_ON_CONF_POLL);
   poll(web);
   // Even the headings are missing, so the rules are not run at all rather than run without a
   // match.
   EXPECT_TRUE(session.messages.empty());
   EXPECT_FALSE(servers->isDirectChild(web->getId()));
}
