// What containers and collectors do with their members besides binding
// them: an empty container's status, and a collector's maintenance passed
// on to its managed nodes only.
#include "automatic-rules-fixture.h"

#include <ovcore-classes-collector.h>
#include <ovcore-classes-container.h>

namespace
{
class ContainerMembersTest : public AutomaticRulesTest
{
};
} // namespace

TEST_F(ContainerMembersTest, AnEmptyContainerShowsNormalAndOneWithMembersFollowsThem)
{
   auto empty = Insert(std::make_shared<Container>(L"empty"));
   empty->calculateCompoundStatus(false);
   EXPECT_EQ(empty->getStatus(), STATUS_NORMAL);

   auto filled = Insert(std::make_shared<Container>(L"filled"));
   NetObj::linkObjects(filled, web);
   filled->calculateCompoundStatus(false);
   EXPECT_EQ(filled->getStatus(), web->getStatus()) << "its one member's status";
}

TEST_F(ContainerMembersTest, ACollectorPassesMaintenanceToItsManagedNodesOnly)
{
   auto collector = Insert(std::make_shared<Collector>(L"rack power"));
   auto unmanaged = Insert(std::make_shared<Node>(L"spare", Address(L"10.8.0.9"), 0));
   unmanaged->setMgmtStatus(false);
   auto folder = Insert(std::make_shared<Container>(L"folder"));
   for (const std::shared_ptr<NetObj> &member : {std::static_pointer_cast<NetObj>(web), std::static_pointer_cast<NetObj>(unmanaged),
                                                 std::static_pointer_cast<NetObj>(folder)})
      ASSERT_TRUE(NetObj::linkObjects(collector, member));

   collector->enterMaintenanceMode(0, L"power work");
   EXPECT_TRUE(collector->isInMaintenanceMode());
   EXPECT_TRUE(web->isInMaintenanceMode());
   EXPECT_FALSE(unmanaged->isInMaintenanceMode());
   EXPECT_FALSE(folder->isInMaintenanceMode());

   collector->leaveMaintenanceMode(0);
   EXPECT_FALSE(collector->isInMaintenanceMode());
   EXPECT_FALSE(web->isInMaintenanceMode());
}
