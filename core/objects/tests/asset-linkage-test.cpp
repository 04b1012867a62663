// Assets linked with objects and components: both sides of a link, the
// change log records and events of links and unlinks, the identification
// copied from a component, property changes and autofill from a node.
#include "asset-change-records.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-business-assets.h>
#include <ovcore-objects-pollable.h>

#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Links assets with nodes and compares the result on three sides: the ids stored in both objects,
// the rows of the change log and the posted events. SetUp registers a mandatory serial, an address
// and an integer attribute, which the property and autofill tests write to. Reading the log also
// empties it, so a test that prepares links reads it once before the step it examines. The fixture
// does the same at both ends, which keeps rows from passing between tests.
class AssetLinkage : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      RegisterAssetAttribute({.name = L"serial", .isMandatory = true, .systemType = AMSystemType::SERIAL});
      RegisterAssetAttribute({.name = L"address", .dataType = AMDataType::IP_ADDRESS, .systemType = AMSystemType::IP_ADDRESS});
      RegisterAssetAttribute({.name = L"slots", .dataType = AMDataType::INTEGER});
      TakeLoggedChanges();
   }
   void TearDown() override
   {
      TakeLoggedChanges();
      ClearAssetAttributes();
      ResetObjectStore();
   }
};

TEST_F(AssetLinkage, MandatoryNamesAreTheMandatoryAttributesOnly)
{
   // The caller owns the returned sets, hence the unique pointers.
   std::unique_ptr<StringSet> all(GetAssetAttributeNames(false));
   std::unique_ptr<StringSet> mandatory(GetAssetAttributeNames(true));
   EXPECT_EQ(all->size(), 3);
   EXPECT_EQ(mandatory->size(), 1);
   EXPECT_TRUE(mandatory->contains(L"serial"));
}

TEST_F(AssetLinkage, WholeObjectLinkMovesFromTheObjectsFormerAssetWithRecordsAndEvents)
{
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   auto former = Insert(std::make_shared<Asset>(L"former"));
   auto asset = Insert(std::make_shared<Asset>(L"asset"));
   // Gives the node an asset to lose. The log is emptied and the recorder started only afterwards,
   // so this first link appears in neither.
   LinkAsset(former.get(), node.get(), nullptr, nullptr);
   TakeLoggedChanges();
   EventRecorder events;

   LinkAsset(asset.get(), node.get(), nullptr, nullptr);
   EXPECT_EQ(node->getAssetId(), asset->getId());
   EXPECT_EQ(asset->getLinkedObjectId(), node->getId());
   EXPECT_EQ(former->getLinkedObjectId(), 0u);
   // One call writes two records, the unlink of the former asset before the new link. Both name
   // the node, and the user is 0 because the last argument of LinkAsset is null.
   EXPECT_EQ(TakeLoggedChanges(), (std::vector<LoggedChange>{
                                      {former->getId(), ASSET_OPERATION_UNLINK, L"", L"", L"", true, true, 0, node->getId()},
                                      {asset->getId(), ASSET_OPERATION_LINK, L"", L"", L"", true, true, 0, node->getId()},
                                  }));
   std::vector<PostedEvent> posted = events.events();
   ASSERT_EQ(posted.size(), 2u);
   EXPECT_EQ(posted[0].code, static_cast<uint32_t>(SYS_ASSET_UNLINK));
   EXPECT_EQ(posted[1].code, static_cast<uint32_t>(SYS_ASSET_LINK));
   EXPECT_EQ(posted[1].sourceObjectId, node->getId());
   EXPECT_EQ(posted[1].parameterNames, (std::vector<String>{L"assetId", L"assetName", L"componentSerial"}));
   // The serial is an empty string, not a missing parameter, when the whole object is linked.
   EXPECT_EQ(posted[1].parameterValues, (std::vector<String>{std::to_wstring(asset->getId()).c_str(), L"asset", L""}));

   LinkAsset(asset.get(), node.get(), nullptr, nullptr);
   EXPECT_TRUE(TakeLoggedChanges().empty()) << "an existing link is left alone";
}

TEST_F(AssetLinkage, ComponentLinkRecordsTheSerialAndLeavesTheObjectsOwnAsset)
{
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   auto own = Insert(std::make_shared<Asset>(L"own"));
   auto disk = Insert(std::make_shared<Asset>(L"disk"));
   // The node has its own asset first, so that the component link has something it could wrongly
   // replace.
   LinkAsset(own.get(), node.get(), nullptr, nullptr);
   TakeLoggedChanges();

   LinkAsset(disk.get(), node.get(), L"SN-7", nullptr);
   EXPECT_EQ(node->getAssetId(), own->getId());
   EXPECT_STREQ(disk->getLinkedComponentId().cstr(), L"SN-7");
   UnlinkAsset(disk.get(), nullptr);
   // The serial is the new value of the link and the old value of the unlink, and the opposite
   // side is null each time. An empty text alone would not tell the two apart, so the null flags
   // are compared too.
   EXPECT_EQ(TakeLoggedChanges(), (std::vector<LoggedChange>{
                                      {disk->getId(), ASSET_OPERATION_LINK, L"", L"", L"SN-7", true, false, 0, node->getId()},
                                      {disk->getId(), ASSET_OPERATION_UNLINK, L"", L"SN-7", L"", false, true, 0, node->getId()},
                                  }));
}

TEST_F(AssetLinkage, LinkToAnObjectThatIsGoneIsClearedWithoutRecord)
{
   auto asset = Insert(std::make_shared<Asset>(L"asset"));
   // Sets the asset's side directly, as LinkAsset would need an object to link with.
   asset->setLinkedObject(99999, nullptr);
   EventRecorder events;
   UnlinkAsset(asset.get(), nullptr);
   EXPECT_EQ(asset->getLinkedObjectId(), 0u);
   EXPECT_TRUE(TakeLoggedChanges().empty());
   EXPECT_TRUE(events.events().empty());
}

TEST_F(AssetLinkage, PropertyChangesAreValidatedAndLoggedOnlyWhenTheValueChanges)
{
   auto asset = Insert(std::make_shared<Asset>(L"asset"));
   // Three accepted calls leave two records: 4 is new, the second 4 changes nothing, and 6
   // replaces 4. The repeated value is still a success for the caller.
   EXPECT_EQ(asset->setProperty(L"slots", L"4", 7).first, RCC_SUCCESS);
   EXPECT_EQ(asset->setProperty(L"slots", L"4", 7).first, RCC_SUCCESS);
   EXPECT_EQ(asset->setProperty(L"slots", L"6", 8).first, RCC_SUCCESS);
   // A refused value leaves the property at 6 and adds nothing to the log.
   EXPECT_EQ(asset->setProperty(L"slots", L"many", 8), AssetResult(RCC_VALIDATION_ERROR, String(L"Not an integer")));
   EXPECT_EQ(asset->setProperty(L"colour", L"red", 8).first, RCC_UNKNOWN_ATTRIBUTE);
   EXPECT_STREQ(asset->getProperty(L"slots")->cstr(), L"6");
   // A first value is logged as a creation whose old value is empty but not null, unlike in the
   // link records.
   EXPECT_EQ(TakeLoggedChanges(), (std::vector<LoggedChange>{
                                      {asset->getId(), ASSET_OPERATION_CREATE, L"slots", L"", L"4", false, false, 7, 0},
                                      {asset->getId(), ASSET_OPERATION_UPDATE, L"slots", L"4", L"6", false, false, 8, 0},
                                  }));
}

TEST_F(AssetLinkage, IdentificationOfAComponentGoesToTheSerialAttribute)
{
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   auto asset = Insert(std::make_shared<Asset>(L"disk"));
   // With a component serial given, that serial is stored and the node's own identification plays
   // no part.
   EXPECT_EQ(UpdateAssetIdentification(asset.get(), node.get(), L"SN-7", 5).first, RCC_SUCCESS);
   EXPECT_STREQ(asset->getProperty(L"serial")->cstr(), L"SN-7");
   // A null serial means the node itself. It has nothing to offer, so the call succeeds and SN-7
   // must not be wiped.
   EXPECT_EQ(UpdateAssetIdentification(asset.get(), node.get(), nullptr, 5).first, RCC_SUCCESS)
       << "a node without serial number or MAC address tells nothing";
   EXPECT_STREQ(asset->getProperty(L"serial")->cstr(), L"SN-7");
}

TEST_F(AssetLinkage, AutofillTakesTheLinkedNodesAddressAndSkipsComponentLinks)
{
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   auto whole = Insert(std::make_shared<Asset>(L"whole"));
   auto disk = Insert(std::make_shared<Asset>(L"disk"));
   auto loose = Insert(std::make_shared<Asset>(L"loose"));
   // A value set by hand, so that the test can tell overwriting from filling a gap.
   EXPECT_EQ(whole->setProperty(L"address", L"192.168.1.1", 0).first, RCC_SUCCESS);
   LinkAsset(whole.get(), node.get(), nullptr, nullptr);
   LinkAsset(disk.get(), node.get(), L"SN-7", nullptr);

   // The three assets differ only in their link: to the whole node, to a component, and none. Only
   // the first may take the node's address, since a disk has no address of its own.
   whole->autoFillProperties();
   disk->autoFillProperties();
   loose->autoFillProperties();
   EXPECT_STREQ(whole->getProperty(L"address")->cstr(), L"10.0.0.1") << "the address is always overwritten";
   EXPECT_EQ(disk->getProperty(L"address"), nullptr);
   EXPECT_TRUE(loose->getProperties().isEmpty());
}

TEST_F(AssetLinkage, ANodesPollPartFillsItsLinkedAsset)
{
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.2"), 0));
   auto asset = Insert(std::make_shared<Asset>(L"whole"));
   // Runs the same autofill from the node's side. Without a linked asset the call has nothing to
   // fill and must simply return.
   node->getPollable()->autoFillAssetProperties();
   EXPECT_TRUE(asset->getProperties().isEmpty()) << "not linked yet";
   LinkAsset(asset.get(), node.get(), nullptr, nullptr);
   node->getPollable()->autoFillAssetProperties();
   EXPECT_STREQ(asset->getProperty(L"address")->cstr(), L"10.0.0.2");
}
} // namespace
