// The built-in roots' own status rules: the roots of templates, assets,
// dashboards and business services stay normal whatever their children
// show, the network maps root follows its children but shows normal where
// they would make it unknown, and the other roots follow their children.
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-roots.h>

#include <gtest/gtest.h>

namespace
{
class RootStatusTest : public testing::Test
{
 protected:
   void SetUp() override { ASSERT_TRUE(RestartObjectStore()); }
   void TearDown() override { ResetObjectStore(); }
};
} // namespace

TEST_F(RootStatusTest, EachRootShowsItsOwnStatusRule)
{
   struct Case
   {
      const char *root;
      NetObj *object;
      int withoutChildren;
      int withCriticalChild;
   } cases[] = {
       {"templates", g_templateRoot.get(), STATUS_NORMAL, STATUS_NORMAL},
       {"assets", g_assetRoot.get(), STATUS_NORMAL, STATUS_NORMAL},
       {"dashboards", g_dashboardRoot.get(), STATUS_NORMAL, STATUS_NORMAL},
       {"business services", g_businessServiceRoot.get(), STATUS_NORMAL, STATUS_NORMAL},
       {"network maps", g_mapRoot.get(), STATUS_NORMAL, STATUS_CRITICAL},
       {"infrastructure services", g_infrastructureServiceRoot.get(), STATUS_UNKNOWN, STATUS_CRITICAL},
   };
   uint32_t childId = 9000;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.root);
      c.object->calculateCompoundStatus(true);
      EXPECT_EQ(c.object->getStatus(), c.withoutChildren);

      auto child = Insert(std::make_shared<StoredObject>(++childId, L"child"));
      child->setStatus(STATUS_CRITICAL);
      NetObj::linkObjects(std::static_pointer_cast<NetObj>(c.object->shared_from_this()), child);
      c.object->calculateCompoundStatus(false);
      EXPECT_EQ(c.object->getStatus(), c.withCriticalChild);
   }
}
