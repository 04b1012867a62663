// The events a node posts about itself: management status changes, and an
// interface added or gone, each with its named parameters.
#include "lookup-tree.h"
#include "wait-for-events.h"

#include <ovcore-classes-interface.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-event.h>
#include <ovcore-objects.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Changes a node through its own calls and reads the resulting events back from the queue. The
// queue is emptied once the node is in the store, and nextEvent() then takes events off in the
// order they arrive.
class NodeEvents : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.4.0.1"), 0));
      DropQueuedEvents();
   }
   void TearDown() override
   {
      node.reset();
      ResetObjectStore();
   }

   // The parameters of the next event of the node with that code.
   std::map<std::wstring, std::wstring> nextEvent(uint32_t code)
   {
      // Events of another code or source are dropped for good, so a test has to ask for its events
      // in the order they are posted. An empty batch means none came in time and ends the search.
      for (std::vector<std::unique_ptr<Event>> events = WaitForEvents(1); !events.empty(); events = WaitForEvents(1))
      {
         const std::unique_ptr<Event> &event = events.front();
         if ((event->getCode() != code) || (event->getSourceId() != node->getId()))
            continue;
         std::map<std::wstring, std::wstring> parameters;
         for (int i = 0; i < event->getParameters().size(); i++)
            parameters[event->getParameters().getName(i)] = event->getParameters().getValue(i);
         return parameters;
      }
      ADD_FAILURE() << "no event " << code;
      // The caller can still index the empty map: it gets empty strings, and its own comparisons
      // fail as well.
      return {};
   }

   std::shared_ptr<Node> node;
};

TEST_F(NodeEvents, ManagementStatusChangesNameThePreviousStatus)
{
   ASSERT_TRUE(node->setMgmtStatus(false));
   // A node that has not been polled yet is in the unknown status, which is therefore the previous
   // one here.
   EXPECT_EQ(nextEvent(SYS_NODE_UNMANAGED)[L"previousNodeStatus"], std::to_wstring(STATUS_UNKNOWN));
   ASSERT_TRUE(node->setMgmtStatus(true));
   EXPECT_EQ(nextEvent(SYS_NODE_UNKNOWN)[L"previousNodeStatus"], std::to_wstring(STATUS_UNMANAGED));
}

TEST_F(NodeEvents, AnInterfaceAddedAndGoneIsAnnounced)
{
   InterfaceInfo info(7);
   wcscpy(info.name, L"eth7");
   info.ipAddrList.add(Address(L"10.4.0.1", 26));
   std::shared_ptr<Interface> iface = node->createNewInterface(&info, false, false);
   ASSERT_NE(iface, nullptr);
   std::map<std::wstring, std::wstring> added = nextEvent(SYS_IF_ADDED);
   EXPECT_EQ(added[L"interfaceObjectId"], std::to_wstring(iface->getId()));
   EXPECT_EQ(added[L"interfaceName"], L"eth7");
   EXPECT_EQ(added[L"interfaceIpAddress"], L"10.4.0.1");
   // The mask is sent as a prefix length, 26 and not 255.255.255.192. The event for a deleted
   // interface carries the same value under another name, interfaceMask.
   EXPECT_EQ(added[L"interfaceNetmask"], L"26");
   EXPECT_EQ(added[L"interfaceIndex"], L"7");

   // The local pointer keeps the interface object alive while the node lets go of it.
   node->deleteObsoleteInterface(iface.get());
   std::map<std::wstring, std::wstring> gone = nextEvent(SYS_IF_DELETED);
   EXPECT_EQ(gone[L"interfaceIndex"], L"7");
   EXPECT_EQ(gone[L"interfaceName"], L"eth7");
   EXPECT_EQ(gone[L"interfaceIpAddress"], L"10.4.0.1");
   EXPECT_EQ(gone[L"interfaceMask"], L"26");
   EXPECT_EQ(node->findInterfaceByIndex(7), nullptr);
}
} // namespace
