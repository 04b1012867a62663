// The store's activation on a loaded store: the one-time pruning of custom
// attributes asked for in the metadata, the repair of links between assets
// and objects, and the comments expanded again. Runs on SQLite and on the
// PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-business-asset.h>
#include <ovcore-classes-container.h>
#include <ovcore-kernel-metadata.h>
#include <ovcore-datacoll-template-updates.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>
#include <ovtext.h>

#include <gtest/gtest.h>

namespace
{
// Fills the store as a tree load would, activates it and looks at what the activation changed.
// SetUp turns the loading flag on, the test inserts objects and brings them into the state to be
// repaired, and Activate then runs the real activation. Results are read from the objects, their
// change marks, the metadata table and the debug log. TearDown resets the flag, the store and the
// pruning request, so that no request is left for another test.
std::wstring Text(const SharedString &text)
{
   return text.cstr();
}

// An object that is not a node, which the repair of component links needs to see. It has just a
// name and a class.
class Rack : public NetObj
{
 public:
   explicit Rack(const wchar_t *rackName) { wcslcpy(name, rackName, NAME_SIZE); }
   int getObjectClass() const override { return OBJECT_RACK; }
};

class StoreActivation : public testing::Test
{
 protected:
   // What the tree load leaves: objects inserted while changes are neither
   // recorded nor announced.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      g_objectsLoading = true;
   }

   void TearDown() override
   {
      g_objectsLoading = false;
      ResetObjectStore();
      ExecuteSQL(L"DELETE FROM metadata WHERE var_name='PruneCustomAttributes'");
   }

   // The template updater is stopped at once: these tests queue nothing.
   static void Activate()
   {
      ActivateObjectStore();
      StopTemplateUpdateThread();
   }
};

TEST_F(StoreActivation, PruningAskedForInTheMetadataHappensOnce)
{
   auto parent = Insert(std::make_shared<Container>(L"parent"));
   auto child = Insert(std::make_shared<Container>(L"child"));
   NetObj::linkObjects(parent, child);
   // Both objects now hold the same value of their own, so the child's copy is redundant.
   parent->setCustomAttribute(L"site", L"Oslo", 0, StateChange::SET);
   child->setCustomAttribute(L"site", L"Oslo", 0, StateChange::IGNORE);
   ASSERT_TRUE(MetaDataWriteInt32(L"PruneCustomAttributes", 1));

   Activate();
   // The request is deleted once it has been carried out, which is what keeps the next start from
   // pruning again.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM metadata WHERE var_name='PruneCustomAttributes'"), L"0");
   parent->setCustomAttribute(L"site", L"Bergen", 0, StateChange::SET);
   EXPECT_EQ(Text(child->getCustomAttribute(L"site")), L"Bergen") << "the redundant copy was pruned, so the new value passes down";

   // The next start reads the metadata afresh and finds no request.
   ASSERT_TRUE(LoadMetaDataCache());
   // Creates the redundant copy once more, this time with no request in the metadata. It must
   // survive the activation and keep Bergen when the parent moves on to Trondheim.
   child->setCustomAttribute(L"site", L"Bergen", 0, StateChange::IGNORE);
   // Puts the store back into the loading state that SetUp prepared for the first activation.
   g_objectsLoading = true;
   Activate();
   parent->setCustomAttribute(L"site", L"Trondheim", 0, StateChange::SET);
   EXPECT_EQ(Text(child->getCustomAttribute(L"site")), L"Bergen") << "the copy stays a redefinition";
}

TEST_F(StoreActivation, AssetLinksThatDoNotPointAtEachOtherAreDeletedOnBothSides)
{
   auto node = Insert(std::make_shared<Node>(L"node", Address(L"10.0.0.1"), 0));
   auto rack = Insert(std::make_shared<Rack>(L"rack"));
   auto server = Insert(std::make_shared<Container>(L"server"));
   auto printer = Insert(std::make_shared<Container>(L"printer"));
   auto orphan = Insert(std::make_shared<Container>(L"orphan"));
   auto claimant = Insert(std::make_shared<Container>(L"claimant"));
   auto lost = Insert(std::make_shared<Asset>(L"lost"));
   auto serverAsset = Insert(std::make_shared<Asset>(L"server asset"));
   auto printerAsset = Insert(std::make_shared<Asset>(L"printer asset"));
   auto psu = Insert(std::make_shared<Asset>(L"psu"));
   auto rackPsu = Insert(std::make_shared<Asset>(L"rack psu"));
   auto unclaimed = Insert(std::make_shared<Asset>(L"unclaimed"));
   // No object has this id, so the link leads nowhere.
   lost->setLinkedObject(99999, nullptr);
   // The one whole-object link where both sides name each other, and so the one that must stay.
   serverAsset->setLinkedObject(server->getId(), nullptr);
   server->setAssetId(serverAsset->getId());
   // Only the asset's side is set; printer still has asset id 0.
   printerAsset->setLinkedObject(printer->getId(), nullptr);
   // A component link to a node is valid without the node naming the asset, so this one stays.
   psu->setLinkedObject(node->getId(), L"PSU-1");
   // Wrong in two ways: the component link is to something other than a node, and rack also names
   // this asset as its own.
   rackPsu->setLinkedObject(rack->getId(), L"PSU-2");
   rack->setAssetId(rackPsu->getId());
   orphan->setAssetId(88888);
   // The reverse of the printer's case: the object names an asset that links to nothing.
   claimant->setAssetId(unclaimed->getId());

   // Capturing starts after the setup, so the messages compared below come from the activation.
   LogCapture log(2);
   Activate();

   struct AssetCase
   {
      std::shared_ptr<Asset> asset;
      uint32_t linkedObjectId;
   };
   // A linked object id of 0 means that the link was deleted.
   for (const AssetCase &c : {AssetCase{lost, 0}, AssetCase{serverAsset, server->getId()}, AssetCase{printerAsset, 0},
                              AssetCase{psu, node->getId()}, AssetCase{rackPsu, 0}})
      EXPECT_EQ(c.asset->getLinkedObjectId(), c.linkedObjectId) << c.asset->getName();
   struct ObjectCase
   {
      std::shared_ptr<NetObj> object;
      uint32_t assetId;
      bool repaired;
   };
   // Only an object whose own asset id was cleared may be marked as changed. server keeps its link
   // and node never had an asset id, so both stay unmarked.
   for (const ObjectCase &c : {ObjectCase{server, serverAsset->getId(), false}, ObjectCase{rack, 0, true}, ObjectCase{orphan, 0, true},
                               ObjectCase{claimant, 0, true}, ObjectCase{node, 0, false}})
   {
      EXPECT_EQ(c.object->getAssetId(), c.assetId) << c.object->getName();
      EXPECT_EQ((c.object->getModified() & CHANGE_PROPERTIES) != 0, c.repaired) << c.object->getName();
   }

   auto id = [](const std::shared_ptr<NetObj> &object) { return std::to_wstring(object->getId()); };
   // The order of the messages shows that assets are repaired before objects. By the time rack is
   // checked, the link of its asset has been deleted, which is why that message reports a linked
   // object id of 0 and not rack's own id.
   EXPECT_EQ(log.messagesStartingWith(L"D [obj.init] "),
             (std::vector<std::wstring>{
                 L"D [obj.init] Link between asset \"lost\" [" + id(lost) + L"] and non-existing object [99999] deleted",
                 L"D [obj.init] Invalid link between asset \"printer asset\" [" + id(printerAsset) + L"] and object \"printer\" [" +
                     id(printer) + L"] deleted (asset ID mismatch: [0], expected [" + id(printerAsset) + L"])",
                 L"D [obj.init] Invalid link between asset \"rack psu\" [" + id(rackPsu) + L"] and component of object \"rack\" [" +
                     id(rack) + L"] deleted (object is not a node)",
                 L"D [obj.init] Invalid link between object \"rack\" [" + id(rack) + L"] and asset \"rack psu\" [" + id(rackPsu) +
                     L"] deleted (linked object ID mismatch: [0], expected [" + id(rack) + L"])",
                 L"D [obj.init] Link between object \"orphan\" [" + id(orphan) + L"] and non-existing asset [88888] deleted",
                 L"D [obj.init] Invalid link between object \"claimant\" [" + id(claimant) + L"] and asset \"unclaimed\" [" +
                     id(unclaimed) + L"] deleted (linked object ID mismatch: [0], expected [" + id(claimant) + L"])",
             }));
}

TEST_F(StoreActivation, CommentsAreExpandedAgainWithWhatTheLoadRestored)
{
   auto room = Insert(std::make_shared<Container>(L"room"));
   // The comments are set before the attribute exists, so the macro expands to nothing and the
   // text ends after the space.
   room->setComments(L"Site %{site}");
   room->setCustomAttribute(L"site", L"Oslo", 0, StateChange::IGNORE);
   ASSERT_EQ(Text(room->getComments()), L"Site ");

   Activate();
   EXPECT_EQ(Text(room->getComments()), L"Site Oslo");
   // The source keeps the macro, without which the text could not be expanded a second time.
   EXPECT_EQ(Text(room->getCommentsSource()), L"Site %{site}");
   EXPECT_NE(room->getModified() & CHANGE_PROPERTIES, 0u) << "recorded now that the store is live";
}
} // namespace
