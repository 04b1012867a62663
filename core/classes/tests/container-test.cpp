// What containers and collectors do with their members besides binding
// them: an empty container's status, and a collector's maintenance passed
// on to its managed nodes only, once each, and never to a child sensor.
#include "automatic-rules-fixture.h"
#include "cluster-test-objects.h"

#include <ovcore-classes-collector.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-sensor.h>

namespace
{
// Adds nothing to its base, whose node serves as a ready member; the name keeps these tests in a
// group of their own.
class ContainerMembersTest : public AutomaticRulesTest
{
};
} // namespace

TEST_F(ContainerMembersTest, AnEmptyContainerShowsNormalAndOneWithMembersFollowsThem)
{
   auto empty = Insert(std::make_shared<Container>(L"empty"));
   // There is no member to take a status from, so the result has to be a fixed one, Normal.
   empty->calculateCompoundStatus(false);
   EXPECT_EQ(empty->getStatus(), STATUS_NORMAL);

   auto filled = Insert(std::make_shared<Container>(L"filled"));
   NetObj::linkObjects(filled, web);
   filled->calculateCompoundStatus(false);
   // Compared with the node's own status and not with a constant, so the test does not depend on
   // the state the fixture leaves the node in.
   EXPECT_EQ(filled->getStatus(), web->getStatus()) << "its one member's status";
}

TEST_F(ContainerMembersTest, ACollectorPassesMaintenanceToItsManagedNodesOnly)
{
   auto collector = Insert(std::make_shared<Collector>(L"rack power"));
   // This kind of node counts the maintenance requests it gets, which would show a request passed
   // on twice; the maintenance flag alone would not.
   auto managed = Insert(std::make_shared<MemberNode>(L"pdu", Address(L"10.8.0.8"), 0));
   auto unmanaged = Insert(std::make_shared<Node>(L"spare", Address(L"10.8.0.9"), 0));
   unmanaged->setMgmtStatus(false);
   auto folder = Insert(std::make_shared<Container>(L"folder"));
   auto sensor = Insert(std::make_shared<Sensor>(L"inlet temperature", 0, 0, 1));
   auto serviced = Insert(std::make_shared<Sensor>(L"outlet temperature", 0, 0, 2));
   // The members cover the cases side by side: two managed nodes, an unmanaged one, a container
   // and two sensors.
   for (const std::shared_ptr<NetObj> &member :
        {std::static_pointer_cast<NetObj>(web), std::static_pointer_cast<NetObj>(managed), std::static_pointer_cast<NetObj>(unmanaged),
         std::static_pointer_cast<NetObj>(folder), std::static_pointer_cast<NetObj>(sensor), std::static_pointer_cast<NetObj>(serviced)})
      ASSERT_TRUE(NetObj::linkObjects(collector, member));
   // Entered before the collector's maintenance, so that the end of the test can tell whether
   // leaving reaches a sensor that was in maintenance by itself.
   serviced->enterMaintenanceMode(0, L"recalibration");

   collector->enterMaintenanceMode(0, L"power work");
   EXPECT_TRUE(collector->isInMaintenanceMode());
   EXPECT_TRUE(web->isInMaintenanceMode());
   EXPECT_TRUE(managed->isInMaintenanceMode());
   EXPECT_EQ(managed->maintenanceRequests, 1);
   EXPECT_FALSE(unmanaged->isInMaintenanceMode());
   // A container below the collector is passed over just as a sensor is.
   EXPECT_FALSE(folder->isInMaintenanceMode());
   EXPECT_FALSE(sensor->isInMaintenanceMode()) << "a sensor is no node";

   // Has to undo the maintenance of the nodes it was passed to and leave the other members as they
   // are.
   collector->leaveMaintenanceMode(0);
   EXPECT_FALSE(collector->isInMaintenanceMode());
   EXPECT_FALSE(web->isInMaintenanceMode());
   EXPECT_EQ(managed->maintenanceRequests, 2) << "one request to enter and one to leave";
   EXPECT_TRUE(serviced->isInMaintenanceMode()) << "a sensor's own maintenance outlasts the collector's";
}
