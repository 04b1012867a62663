// Cloud domains and their resources saved by the syncer and loaded by a
// restart of the object store: the credentials stored encrypted under the
// domain's GUID (a plain text stored earlier still reads and is encrypted
// at the next save), the resources' tags, parents and owner domain, and
// the rows gone with the objects.
#include "cloud-fixture.h"
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>

namespace
{
// Takes domains and resources through a full save, store restart and load, and compares the loaded
// objects with what was set before. The database is the path between the two halves of a test, so
// a test notes IDs, drops its pointers, restarts the store and finds the objects again by ID. Some
// steps read or change rows directly with SQL, to see the stored form or to create a state that
// saving would not produce. TearDown resets the store before it clears the tables, so the next
// restart starts without these objects.
class CloudPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(RestartObjectStore());
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      CloudConnector().setDiscovery(nullptr);
   }
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"cloud_domains", L"resources", L"resource_tags", L"dc_targets", L"nodes"});
   }

   static void discover(const std::shared_ptr<CloudDomain> &domain)
   {
      PollerInfo poller(PollType::CONFIGURATION, domain);
      domain->configurationPoll(&poller, nullptr, 0);
   }
   static std::wstring storedCredentials(uint32_t domainId)
   {
      return QueryValue((L"SELECT credentials FROM cloud_domains WHERE id=" + std::to_wstring(domainId)).c_str());
   }
};
} // namespace

TEST_F(CloudPersistenceTest, ADomainAndItsResourcesComeBackAfterARestart)
{
   auto domain = TestCloudDomain("{\"connectorName\":\"CLOUDTEST\",\"credentials\":{\"token\":\"s3cr3t-t0ken\"},"
                                 "\"discoveryFilter\":\"label=prod\",\"removalPolicy\":1,\"gracePeriod\":12}");
   ResourceDescriptor *web = TestDescriptor("c-web", "web", RESOURCE_STATE_DEGRADED, "restarting", {"tier=front", "team=ops"});
   web->firstChild = TestDescriptor("v-data", "data", RESOURCE_STATE_ACTIVE, "mounted");
   CloudConnector().setDiscovery(web);
   delete web;
   discover(domain);
   auto node = Insert(std::make_shared<Node>(L"docker-host", Address(L"10.30.0.5"), 0));
   OVCPMessage link;
   link.setField(VID_LINKED_NODE_ID, node->getId());
   // The link is set after the discovery through a client message, so it tests that a value not
   // reported by the connector is stored as well.
   ASSERT_EQ(ChildResource(*domain, L"c-web")->modifyFromMessage(link, nullptr), 0u);
   // Noted before the pointers are released, since the ID is the way back to the object after the
   // restart and the time is compared with the loaded one.
   uint32_t domainId = domain->getId();
   time_t discoveryTime = domain->getLastDiscoveryTime();
   SaveEverything();
   std::wstring stored = storedCredentials(domainId);
   // rfind with position 0 can match at the start alone, so this is a prefix test. The column is
   // read by SQL because copyCredentials would return the decrypted value.
   EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u) << "stored encrypted";
   EXPECT_EQ(stored.find(L"s3cr3t"), std::wstring::npos);
   domain.reset();
   node.reset();

   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<CloudDomain>(FindObjectById(domainId, OBJECT_CLOUDDOMAIN));
   ASSERT_NE(loaded, nullptr);
   // The class index must hold the very object that the general lookup returns, not a second
   // instance loaded from the same row.
   EXPECT_EQ(g_idxCloudDomainById.get(domainId), loaded);
   EXPECT_STREQ(loaded->getConnectorName().cstr(), L"CLOUDTEST");
   EXPECT_EQ(loaded->getRemovalPolicy(), 1);
   EXPECT_EQ(loaded->getGracePeriod(), 12u);
   EXPECT_EQ(loaded->getLastDiscoveryStatus(), CLOUD_DISCOVERY_SUCCESS);
   EXPECT_EQ(loaded->getLastDiscoveryTime(), discoveryTime);
   json_t *credentials = loaded->copyCredentials();
   EXPECT_STREQ(json_string_value(json_object_get(credentials, "token")), "s3cr3t-t0ken") << "decrypted with the domain's GUID";
   json_decref(credentials);

   std::shared_ptr<Resource> webLoaded = ChildResource(*loaded, L"c-web");
   ASSERT_NE(webLoaded, nullptr) << "linked below its stored parent";
   EXPECT_EQ(g_idxResourceById.get(webLoaded->getId()), webLoaded);
   EXPECT_EQ(webLoaded->getOwnerDomain(), loaded);
   EXPECT_EQ(webLoaded->getState(), RESOURCE_STATE_DEGRADED);
   EXPECT_EQ(webLoaded->getProviderState(), "restarting");
   EXPECT_EQ(webLoaded->getResourceType(), "docker.container");
   EXPECT_EQ(webLoaded->getRegion(), "local");
   EXPECT_NE(webLoaded->getLinkedNodeId(), 0u);
   // Two tags were saved with c-web and none with v-data; checking both shows that tag rows return
   // to the right resource.
   StringMap tags = webLoaded->getTags();
   EXPECT_EQ(tags.size(), 2);
   EXPECT_STREQ(tags.get(L"team"), L"ops");
   std::shared_ptr<Resource> dataLoaded = ChildResource(*webLoaded, L"v-data");
   ASSERT_NE(dataLoaded, nullptr);
   EXPECT_EQ(dataLoaded->getOwnerDomain(), loaded) << "found by walking up from its parent resource";
   EXPECT_TRUE(dataLoaded->getTags().isEmpty());

   OVCPMessage shown;
   webLoaded->fillMessage(&shown, 0, true);
   wchar_t text[64];
   EXPECT_STREQ(shown.getFieldAsString(VID_EXTERNAL_ID, text, 64), L"c-web");
   // The connector name was set on the domain and is expected in the message of its resource, so
   // this also depends on the restored owner.
   EXPECT_STREQ(shown.getFieldAsString(VID_CONNECTOR_NAME, text, 64), L"CLOUDTEST");
   EXPECT_EQ(shown.getFieldAsInt16(VID_RESOURCE_STATE), RESOURCE_STATE_DEGRADED);
   EXPECT_EQ(shown.getFieldAsInt32(VID_NUM_TAGS), 2);
   StringMap shownTags;
   // Reads the tags back as a client would: the count from one field, the pairs from the fields
   // that start at the base ID.
   shownTags.addAllFromMessage(shown, VID_RESOURCE_TAGS_BASE, VID_NUM_TAGS);
   EXPECT_STREQ(shownTags.get(L"tier"), L"front");
   json_t *json = dataLoaded->toJson(0);
   EXPECT_STREQ(json_string_value(json_object_get(json, "resourceId")), "v-data");
   EXPECT_STREQ(json_string_value(json_object_get(json, "providerState")), "mounted");
   EXPECT_EQ(json_object_get(json, "tags"), nullptr) << "no tags, no member";
   json_decref(json);
   OVCPMessage untagged;
   dataLoaded->fillMessage(&untagged, 0, true);
   EXPECT_EQ(untagged.getFieldAsInt32(VID_NUM_TAGS), 0);

   // The tags removed by the next discovery leave no rows behind.
   CloudConnector().setDiscovery(nullptr);
   // The same cloud ID without tags updates the loaded resource. Its old tag rows must then be
   // deleted by the save, not just left unwritten.
   ResourceDescriptor *untaggedWeb = TestDescriptor("c-web", "web", RESOURCE_STATE_ACTIVE, "running");
   CloudConnector().setDiscovery(untaggedWeb);
   delete untaggedWeb;
   discover(loaded);
   SaveEverything();
   EXPECT_EQ(CountRows(L"resource_tags", L"resource_id", webLoaded->getId()), 0);

   // Deletes from the bottom up, the resource before its domain, with the ID noted first for the
   // query that follows.
   uint32_t webId = webLoaded->getId();
   ASSERT_TRUE(DeleteInTransaction(*webLoaded));
   EXPECT_EQ(CountRows(L"resources", L"id", webId), 0);
   ASSERT_TRUE(DeleteInTransaction(*loaded));
   EXPECT_EQ(CountRows(L"cloud_domains", L"id", domainId), 0);
}

TEST_F(CloudPersistenceTest, PlainCredentialsStillReadAndAreEncryptedAtTheNextSave)
{
   auto domain = TestCloudDomain("{\"connectorName\":\"CLOUDTEST\"}");
   uint32_t domainId = domain->getId();
   // The row must exist before the UPDATE below can change it, and saving first keeps the syncer
   // from overwriting the plain text put there by hand.
   SaveEverything();
   domain.reset();
   ExecuteSQL((L"UPDATE cloud_domains SET credentials='{\"token\":\"plain-t0ken\"}' WHERE id=" + std::to_wstring(domainId)).c_str());

   // The restart makes the store read the changed row; the domain created above had no credentials
   // in memory.
   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<CloudDomain>(FindObjectById(domainId, OBJECT_CLOUDDOMAIN));
   ASSERT_NE(loaded, nullptr);
   json_t *credentials = loaded->copyCredentials();
   EXPECT_STREQ(json_string_value(json_object_get(credentials, "token")), "plain-t0ken");
   json_decref(credentials);

   // Nothing in the test modifies the domain between loading and this save, so the encrypted form
   // has to come from the save of a domain as it was loaded.
   SaveEverything();
   std::wstring stored = storedCredentials(domainId);
   EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u) << "rewritten encrypted: " << std::string(stored.begin(), stored.end());
   EXPECT_EQ(stored.find(L"plain-t0ken"), std::wstring::npos);
   // Released before the second restart, which then proves that the rewritten value decrypts to
   // the same token and was not just encrypted into something unreadable.
   loaded.reset();
   ASSERT_TRUE(RestartObjectStore());
   credentials = std::static_pointer_cast<CloudDomain>(FindObjectById(domainId, OBJECT_CLOUDDOMAIN))->copyCredentials();
   EXPECT_STREQ(json_string_value(json_object_get(credentials, "token")), "plain-t0ken");
   json_decref(credentials);
}

TEST_F(CloudPersistenceTest, ARowlessDomainOrResourceDoesNotLoad)
{
   auto domain = TestCloudDomain("{}");
   auto resource = Insert(std::make_shared<Resource>(L"orphan"));
   // Both objects are saved completely and then lose the row of their own class, while their
   // common properties stay in the database. Loading must therefore fail because of the missing
   // class row and not because the object is unknown.
   ASSERT_TRUE(SaveInTransaction(*domain));
   ASSERT_TRUE(SaveInTransaction(*resource));
   ExecuteSQL((L"DELETE FROM cloud_domains WHERE id=" + std::to_wstring(domain->getId())).c_str());
   ExecuteSQL((L"DELETE FROM resources WHERE id=" + std::to_wstring(resource->getId())).c_str());
   StatementCache cache;
   PooledConnection hdb;
   // Loads into new, empty objects, so that no values of the saved ones can hide the missing row.
   // Both loads share one connection and one set of statement slots.
   EXPECT_FALSE(std::make_shared<CloudDomain>()->loadFromDatabase(hdb, domain->getId(), cache.slots));
   EXPECT_FALSE(std::make_shared<Resource>()->loadFromDatabase(hdb, resource->getId(), cache.slots));
}
