// Automatic asset linkage as the configuration poll's end runs it, on nodes
// that report a serial number and a MAC address: links by serial number and
// by MAC address, a serial moved in one poll, two nodes claiming one asset,
// a serial match outranking a MAC match, a link made by hand kept without a
// Serial attribute, and concurrent polls and link requests leaving at most
// one asset per object. Change log rows go to a database made by the
// creation script.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-business-assets.h>
#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-interface.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-nodes-node.h>

#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

namespace
{
// Both attributes are registered for every test; a test that needs one to be absent clears the
// schema and registers what it wants anew.
class AssetLinkagePoll : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearAssetAttributes();
      RegisterAssetAttribute({.name = L"serial", .systemType = AMSystemType::SERIAL});
      RegisterAssetAttribute({.name = L"mac", .dataType = AMDataType::MAC_ADDRESS, .systemType = AMSystemType::MAC_ADDRESS});
   }
   void TearDown() override
   {
      ClearAssetAttributes();
      ResetObjectStore();
      ClearTables({L"asset_change_log"});
   }

   // A node at 10.0.0.<n> whose interface holding that address has the MAC
   // 02:00:00:00:00:<n>, with the serial number given (empty: none).
   static std::shared_ptr<Node> NodeWith(int n, const wchar_t *serial)
   {
      std::wstring address = L"10.0.0." + std::to_wstring(n);
      auto node = Insert(std::make_shared<Node>((L"node-" + std::to_wstring(n)).c_str(), Address(address.c_str()), 0));
      auto iface = std::make_shared<Interface>((L"eth-" + std::to_wstring(n)).c_str(), node->getId(), 0);
      iface->addIpAddress(node->getPrimaryIpAddress());
      uint8_t mac[6] = {0x02, 0, 0, 0, 0, static_cast<uint8_t>(n)};
      iface->setMacAddress(MacAddress(mac, 6), false);
      NetObj::linkObjects(node, Insert(iface));
      node->setSerialNumber(serial);
      return node;
   }

   // A null serial or MAC leaves that property unset, so the asset can't be matched by it. The
   // checks are EXPECT because gtest's ASSERT macros can't be used in a function that returns a
   // value.
   static std::shared_ptr<Asset> AssetWith(const wchar_t *name, const wchar_t *serial, const wchar_t *mac = nullptr)
   {
      auto asset = Insert(std::make_shared<Asset>(name));
      if (serial != nullptr)
         EXPECT_EQ(asset->setProperty(L"serial", serial, 0).first, static_cast<uint32_t>(RCC_SUCCESS));
      if (mac != nullptr)
         EXPECT_EQ(asset->setProperty(L"mac", mac, 0).first, static_cast<uint32_t>(RCC_SUCCESS));
      return asset;
   }

   // The codes keep the order of posting and are compared as a whole list, so an extra event or a
   // swapped pair fails a test as surely as a missing one.
   static std::vector<uint32_t> Codes(EventRecorder &recorder)
   {
      std::vector<uint32_t> codes;
      for (const PostedEvent &event : recorder.events())
         codes.push_back(event.code);
      return codes;
   }
};

TEST_F(AssetLinkagePoll, ASerialMovedToAnotherAssetIsRelinkedInOnePoll)
{
   auto node = NodeWith(1, L"S-1");
   auto first = AssetWith(L"first", L"S-1");
   auto second = AssetWith(L"second", L"S-2");
   // The recorder starts after the nodes and assets exist, so the list holds only what the polls
   // post.
   EventRecorder events;
   UpdateAssetLinkage(node.get(), true);
   EXPECT_EQ(node->getAssetId(), first->getId());
   EXPECT_EQ(first->getLinkedObjectId(), node->getId());
   // The second poll finds the link it would make already in place and must post nothing, leaving
   // a single link event in the list.
   UpdateAssetLinkage(node.get(), true);
   EXPECT_EQ(Codes(events), (std::vector<uint32_t>{SYS_ASSET_LINK})) << "a kept match changes nothing";

   // The node now carries the serial of the second asset while still linked to the first; one poll
   // has to undo the old link and make the new one, on both sides.
   node->setSerialNumber(L"S-2");
   UpdateAssetLinkage(node.get(), true);
   EXPECT_EQ(first->getLinkedObjectId(), 0u);
   EXPECT_EQ(second->getLinkedObjectId(), node->getId());
   EXPECT_EQ(node->getAssetId(), second->getId());
   // The unlink stands before the second link: the node is released from the first asset before it
   // gets the second, so it never holds two.
   EXPECT_EQ(Codes(events), (std::vector<uint32_t>{SYS_ASSET_LINK, SYS_ASSET_UNLINK, SYS_ASSET_LINK}));
   // The count matches the two link events, one for each asset.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM asset_change_log WHERE operation=3"), L"2");
}

TEST_F(AssetLinkagePoll, TwoNodesWithOneSerialLeaveTheAssetWithTheFirstAndRaiseAConflict)
{
   auto holder = NodeWith(1, L"S-1");
   auto claimant = NodeWith(2, L"S-1");
   auto asset = AssetWith(L"asset", L"S-1");
   // The holder is polled before the recorder starts, so its own link event does not count among
   // the claimant's.
   UpdateAssetLinkage(holder.get(), true);
   EventRecorder events;
   UpdateAssetLinkage(claimant.get(), true);
   EXPECT_EQ(asset->getLinkedObjectId(), holder->getId());
   EXPECT_EQ(claimant->getAssetId(), 0u);
   std::vector<PostedEvent> posted = events.events();
   ASSERT_EQ(posted.size(), 1u);
   EXPECT_EQ(posted[0].code, static_cast<uint32_t>(SYS_ASSET_LINK_CONFLICT));
   // The conflict is raised on the node that was turned away, while the parameters name the asset
   // and the node that keeps it.
   EXPECT_EQ(posted[0].sourceObjectId, claimant->getId());
   EXPECT_EQ(posted[0].parameterNames, (std::vector<String>{L"assetId", L"assetName", L"currentNodeId", L"currentNodeName"}));
   EXPECT_EQ(posted[0].parameterValues, (std::vector<String>{std::to_wstring(asset->getId()).c_str(), L"asset",
                                                            std::to_wstring(holder->getId()).c_str(), L"node-1"}));
}

TEST_F(AssetLinkagePoll, AMacMatchIsTakenWithoutASerialAndGivesWayToASerialMatch)
{
   auto byMac = NodeWith(3, L"");
   auto bySerial = NodeWith(4, L"S-9");
   // The MAC is that of node 3 and the serial that of node 4, whose own MAC ends in 04, so each
   // node matches the asset in one way only.
   auto asset = AssetWith(L"asset", L"S-9", L"02:00:00:00:00:03");
   UpdateAssetLinkage(byMac.get(), true);
   ASSERT_EQ(asset->getLinkedObjectId(), byMac->getId());

   // The asset is already linked, but only by a MAC match, so the poll of node 4 takes it over and
   // node 3 loses its side of the link.
   UpdateAssetLinkage(bySerial.get(), true);
   EXPECT_EQ(asset->getLinkedObjectId(), bySerial->getId());
   EXPECT_EQ(byMac->getAssetId(), 0u);

   EventRecorder events;
   // Node 3 still matches by MAC. If it could take the asset back, the two nodes would swap it at
   // each poll; instead it gets a conflict event and the link stays.
   UpdateAssetLinkage(byMac.get(), true);
   EXPECT_EQ(asset->getLinkedObjectId(), bySerial->getId()) << "the serial holder keeps it";
   EXPECT_EQ(Codes(events), (std::vector<uint32_t>{SYS_ASSET_LINK_CONFLICT}));
}

TEST_F(AssetLinkagePoll, WithoutTheAttributeAPathNeedsALinkMadeByHandStays)
{
   // First case: the node has a serial but no attribute is there to compare it with. The MAC
   // attribute is registered, yet the asset has no value for it, so nothing matches and the link
   // has to stay.
   ClearAssetAttributes();
   RegisterAssetAttribute({.name = L"mac", .dataType = AMDataType::MAC_ADDRESS, .systemType = AMSystemType::MAC_ADDRESS});
   auto withSerial = NodeWith(5, L"S-5");
   auto manual = AssetWith(L"manual", nullptr);
   LinkAsset(manual.get(), withSerial.get(), nullptr, nullptr);
   UpdateAssetLinkage(withSerial.get(), true);
   EXPECT_EQ(withSerial->getAssetId(), manual->getId());

   // Second case, the reverse: the attribute exists but the node reports no serial. A missing
   // serial must not be read as a mismatch that undoes the link.
   ClearAssetAttributes();
   RegisterAssetAttribute({.name = L"serial", .systemType = AMSystemType::SERIAL});
   auto withoutSerial = NodeWith(6, L"");
   auto other = AssetWith(L"other", nullptr);
   LinkAsset(other.get(), withoutSerial.get(), nullptr, nullptr);
   UpdateAssetLinkage(withoutSerial.get(), true);
   EXPECT_EQ(withoutSerial->getAssetId(), other->getId());

   // Third case: with no attributes at all, a poll of the linked node must post nothing, neither
   // an unlink nor a conflict.
   ClearAssetAttributes();
   EventRecorder events;
   UpdateAssetLinkage(withSerial.get(), true);
   EXPECT_TRUE(events.events().empty());
}

TEST_F(AssetLinkagePoll, AnAccessPointsConfigurationPollLinksAndFillsItsAsset)
{
   RegisterAssetAttribute({.name = L"vendor", .systemType = AMSystemType::VENDOR});
   uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x21};
   auto accessPoint = Insert(std::make_shared<AccessPoint>(L"ap", 1, MacAddress(mac, 6)));
   accessPoint->updateInfo(L"Radiant", L"AP-7", L"");
   auto asset = AssetWith(L"ap asset", nullptr, L"02:00:00:00:00:21");
   // The whole configuration poll runs here instead of UpdateAssetLinkage alone, which shows that
   // the poll itself does the linking and then fills the vendor of the asset it has just linked.
   PollerInfo poller(PollType::CONFIGURATION, accessPoint);
   accessPoint->configurationPoll(&poller, nullptr, 0);
   EXPECT_EQ(accessPoint->getAssetId(), asset->getId()) << "matched by its MAC address";
   // The pointer is checked with ASSERT because the next line dereferences it.
   ASSERT_NE(asset->getProperty(L"vendor"), nullptr);
   EXPECT_STREQ(asset->getProperty(L"vendor")->cstr(), L"Radiant");
}

TEST_F(AssetLinkagePoll, ConcurrentPollsAndLinkRequestsLeaveOneAssetPerObject)
{
   std::vector<std::shared_ptr<Node>> nodes;
   std::vector<std::shared_ptr<Asset>> assets;
   for (int i = 0; i < 4; i++)
   {
      // All four nodes carry the serial that only the first asset has, so every poll competes for
      // that asset while the link requests move all four about.
      nodes.push_back(NodeWith(10 + i, L"S-shared"));
      assets.push_back(AssetWith((L"asset-" + std::to_wstring(i)).c_str(), (i == 0) ? L"S-shared" : nullptr));
   }
   std::vector<std::thread> threads;
   for (int t = 0; t < 4; t++)
   {
      threads.emplace_back(
          [&, t]
          {
             // Four threads with 50 rounds of one poll and one link request make 400 operations on
             // four nodes and four assets.
             for (int round = 0; round < 50; round++)
             {
                UpdateAssetLinkage(nodes[(t + round) % 4].get(), true);
                // The multipliers vary the pairs between threads and rounds: thread 1 in round 2
                // polls node 3 and asks for asset 1 (9 % 4) on node 3 (7 % 4).
                LinkAsset(assets[(t * 7 + round) % 4].get(), nodes[(t + round * 3) % 4].get(), nullptr, nullptr);
             }
          });
   }
   // The links are read only after all threads have ended, so the checks see a settled state.
   // Which asset ends up where depends on timing, so only the rules are tested.
   for (std::thread &thread : threads)
      thread.join();
   std::map<uint32_t, int> holders;
   for (const auto &asset : assets)
   {
      // An asset may well end without a link; 0 means that and is left out of the count.
      uint32_t linked = asset->getLinkedObjectId();
      if (linked == 0)
         continue;
      // The count is kept by node, so two assets that both name one node would show up as 2.
      holders[linked]++;
      auto node = std::find_if(nodes.begin(), nodes.end(), [linked](const auto &n) { return n->getId() == linked; });
      ASSERT_NE(node, nodes.end());
      EXPECT_EQ((*node)->getAssetId(), asset->getId()) << "both sides of the link agree";
   }
   for (const auto &[node, count] : holders)
      EXPECT_EQ(count, 1) << node;
}
} // namespace
