// The built-in roots' own status rules: the roots of templates, assets,
// dashboards and business services stay normal whatever their children
// show, the network maps root follows its children but shows normal where
// they would make it unknown, and the other roots follow their children; a
// stored child that no longer exists is logged under the root's class.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-roots.h>

#include <gtest/gtest.h>

namespace
{
class RootTest : public testing::Test
{
 protected:
   void SetUp() override { ASSERT_TRUE(RestartObjectStore()); }
   void TearDown() override
   {
      ResetObjectStore();
      ExecuteSQL(L"DELETE FROM container_members");
   }
};
} // namespace

TEST_F(RootTest, EachRootShowsItsOwnStatusRule)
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

TEST_F(RootTest, AStoredChildThatIsGoneIsLoggedAndLeftOut)
{
   ExecuteSQL(L"INSERT INTO container_members (container_id,object_id) VALUES (3,4711)");
   LogCapture log;
   ASSERT_TRUE(RestartObjectStore());
   EXPECT_EQ(log.count(L"Inconsistent database: TemplateRoot object Templates [3] has reference to non-existent child object [4711]"), 1u)
       << log.dump();
   EXPECT_EQ(g_templateRoot->getChildrenCount(-1), 0);
}
