// Templates across a restart of the object store: their exclusion group,
// version, targets and binding filters saved by the syncer and loaded
// again, in the template groups that hold them, stored target rows that
// name a missing object or one that collects no data, and the deletion of
// every row of a template. Runs on SQLite and on the PostgreSQL
// test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-subnet.h>
#include <ovcore-classes-roots.h>
#include <ovcore-classes-template.h>
#include <ovcore-classes-templategroup.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{
class TemplatePersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"subnets", L"object_containers", L"container_members", L"templates",
                   L"dct_node_map", L"versionable_object", L"auto_bind_target"});
   }

   static std::shared_ptr<Template> LoadedTemplate(uint32_t id)
   {
      return std::dynamic_pointer_cast<Template>(FindObjectById(id, OBJECT_TEMPLATE));
   }

   // The template as the next start finds it, the last reference to the
   // one saved given up first; null when the store does not load.
   static std::shared_ptr<Template> SavedAndLoaded(std::shared_ptr<Template> &&tmpl)
   {
      uint32_t id = tmpl->getId();
      SaveEverything();
      tmpl.reset();
      return RestartObjectStore() ? LoadedTemplate(id) : nullptr;
   }
};
} // namespace

TEST_F(TemplatePersistenceTest, GroupVersionAndTargetsComeBackAfterARestart)
{
   ASSERT_TRUE(RestartObjectStore());
   auto tmpl = Insert(std::make_shared<Template>(L"linux servers"));
   auto first = Insert(std::make_shared<Node>(L"srv-1", Address(L"10.9.0.1"), 0));
   auto second = Insert(std::make_shared<Node>(L"srv-2", Address(L"10.9.0.2"), 0));
   ASSERT_TRUE(tmpl->applyToTarget(first));
   ASSERT_TRUE(tmpl->applyToTarget(second));
   tmpl->setExclusionGroup(L"os");
   tmpl->applyDCIChanges(true);
   tmpl->applyDCIChanges(true);
   uint32_t id = tmpl->getId();
   std::shared_ptr<Template> loaded = SavedAndLoaded(std::move(tmpl));
   ASSERT_NE(loaded, nullptr);
   EXPECT_STREQ(loaded->getName(), L"linux servers");
   EXPECT_EQ(loaded->getVersion(), 2u);
   EXPECT_STREQ(loaded->getExclusionGroup().cstr(), L"os");
   EXPECT_TRUE(loaded->isDirectChild(first->getId()));
   EXPECT_TRUE(loaded->isDirectChild(second->getId()));
   EXPECT_EQ(loaded->getStatus(), STATUS_NORMAL);
   EXPECT_EQ(loaded->getModified(), 0u) << "loading marks nothing modified";

   // A later change of the version updates the one row.
   loaded->applyDCIChanges(true);
   SaveEverything();
   EXPECT_EQ(QueryValue((L"SELECT version FROM versionable_object WHERE object_id=" + std::to_wstring(id)).c_str()), L"3");
   EXPECT_EQ(CountRows(L"versionable_object", L"object_id", id), 1);
}

TEST_F(TemplatePersistenceTest, BindingFiltersAndFlagsComeBackAfterARestart)
{
   ASSERT_TRUE(RestartObjectStore());
   auto tmpl = Insert(std::make_shared<Template>(L"web"));
   tmpl->setAutoBindFilter(0, L"return $node.role == \"w\u00e9b\";");
   tmpl->setAutoBindFilter(1, L"return true;");
   tmpl->setAutoBindMode(0, true, true);
   tmpl->setAutoBindMode(1, true, false);
   uint32_t id = tmpl->getId();
   std::shared_ptr<Template> loaded = SavedAndLoaded(std::move(tmpl));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getAutoBindFlags(), 0x7u);
   EXPECT_STREQ(loaded->getAutoBindFilterSource(0)->cstr(), L"return $node.role == \"w\u00e9b\";");
   EXPECT_STREQ(loaded->getAutoBindFilterSource(1)->cstr(), L"return true;");

   // An emptied slot is stored as null and stays empty.
   loaded->setAutoBindFilter(1, nullptr);
   loaded->setAutoBindMode(1, false, false);
   loaded = SavedAndLoaded(std::move(loaded));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getAutoBindFlags(), 0x3u);
   EXPECT_EQ(loaded->getAutoBindFilterSource(1), nullptr);
   EXPECT_EQ(CountRows(L"auto_bind_target", L"object_id", id), 1);
}

TEST_F(TemplatePersistenceTest, ATemplateWithoutClassRowsLoadsWithVersionZeroAndNoGroup)
{
   auto tmpl = Insert(std::make_shared<Template>(L"bare"));
   tmpl->applyDCIChanges(true);
   SaveEverything();
   uint32_t id = tmpl->getId();
   tmpl.reset();
   ExecuteSQL(L"DELETE FROM versionable_object");
   ExecuteSQL((L"UPDATE templates SET exclusion_group=NULL WHERE id=" + std::to_wstring(id)).c_str());

   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<Template> loaded = LoadedTemplate(id);
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getVersion(), 0u);
   EXPECT_TRUE(loaded->getExclusionGroup().isEmpty());
}

TEST_F(TemplatePersistenceTest, StoredTargetsThatCannotBeLinkedAreLoggedAndSkipped)
{
   auto tmpl = Insert(std::make_shared<Template>(L"mixed"));
   auto node = Insert(std::make_shared<Node>(L"srv", Address(L"10.9.0.3"), 0));
   auto other = Insert(std::make_shared<Subnet>(L"not a target", Address(L"10.9.0.0/24"), 0));
   ASSERT_TRUE(tmpl->applyToTarget(node));
   SaveEverything();
   std::wstring id = std::to_wstring(tmpl->getId());
   std::wstring otherId = std::to_wstring(other->getId());
   ExecuteSQL((L"INSERT INTO dct_node_map (template_id,node_id) VALUES (" + id + L",4711)").c_str());
   ExecuteSQL((L"INSERT INTO dct_node_map (template_id,node_id) VALUES (" + id + L"," + otherId + L")").c_str());

   LogCapture log;
   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<Template> loaded = LoadedTemplate(tmpl->getId());
   ASSERT_NE(loaded, nullptr);
   EXPECT_TRUE(loaded->isDirectChild(node->getId()));
   EXPECT_FALSE(loaded->isDirectChild(other->getId()));
   EXPECT_EQ(log.messagesStartingWith(L"E [obj.init] Inconsistent database: template object mixed [" + id +
                                      L"] has reference to non-existent object [4711]")
                 .size(),
             1u)
       << log.dump();
   EXPECT_EQ(log.messagesStartingWith(L"E [obj.init] Inconsistent database: template object mixed [" + id +
                                      L"] has reference to object not a target [" + otherId + L"] which is not data collection target")
                 .size(),
             1u)
       << log.dump();
}

TEST_F(TemplatePersistenceTest, ADeletedTemplateTakesItsRows)
{
   auto tmpl = Insert(std::make_shared<Template>(L"gone"));
   auto node = Insert(std::make_shared<Node>(L"srv", Address(L"10.9.0.4"), 0));
   ASSERT_TRUE(tmpl->applyToTarget(node));
   tmpl->setExclusionGroup(L"g");
   tmpl->setAutoBindFilter(0, L"return true;");
   SaveEverything();
   uint32_t id = tmpl->getId();
   ASSERT_EQ(CountRows(L"dct_node_map", L"template_id", id), 1);
   ASSERT_EQ(CountRows(L"auto_bind_target", L"object_id", id), 1);
   ASSERT_TRUE(DeleteInTransaction(*tmpl));
   EXPECT_EQ(CountRows(L"templates", L"id", id), 0);
   EXPECT_EQ(CountRows(L"auto_bind_target", L"object_id", id), 0);
   EXPECT_EQ(CountRows(L"dct_node_map", L"template_id", id), 0);
   EXPECT_EQ(CountRows(L"versionable_object", L"object_id", id), 0);
}

TEST_F(TemplatePersistenceTest, GroupsBringTheirTemplatesBackBelowTheTemplatesRoot)
{
   ASSERT_TRUE(RestartObjectStore());
   auto os = Insert(std::make_shared<TemplateGroup>(L"operating systems"));
   auto unix = Insert(std::make_shared<TemplateGroup>(L"unix"));
   auto tmpl = Insert(std::make_shared<Template>(L"linux"));
   NetObj::linkObjects(g_templateRoot, os);
   NetObj::linkObjects(os, unix);
   NetObj::linkObjects(unix, tmpl);
   SaveEverything();
   uint32_t osId = os->getId(), unixId = unix->getId(), tmplId = tmpl->getId();
   os.reset();
   unix.reset();
   tmpl.reset();

   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<NetObj> loadedOs = FindObjectById(osId, OBJECT_TEMPLATEGROUP);
   std::shared_ptr<NetObj> loadedUnix = FindObjectById(unixId, OBJECT_TEMPLATEGROUP);
   ASSERT_NE(loadedOs, nullptr);
   ASSERT_NE(loadedUnix, nullptr);
   EXPECT_STREQ(loadedUnix->getName(), L"unix");
   EXPECT_TRUE(g_templateRoot->isDirectChild(osId));
   EXPECT_TRUE(loadedOs->isDirectChild(unixId));
   EXPECT_TRUE(loadedUnix->isDirectChild(tmplId));
   EXPECT_EQ(loadedUnix->getStatus(), STATUS_NORMAL);
   EXPECT_FALSE(loadedUnix->showThresholdSummary());
}
