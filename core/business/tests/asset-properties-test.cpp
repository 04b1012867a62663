// Asset properties on a database made by the creation script: the value
// width and the delete refusals, properties and the last change stored and
// brought back by a restart of the object store, and autofill from a
// linked node by system type and by script, with a value validation refuses
// raised as SYS_ASSET_AUTO_UPDATE_FAILED.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"
#include "store-restart.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-business-assets.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Builds a definition that has a script but no system type, so autofill can get its value only
// from the script. The caller still has to register it.
AssetAttribute Scripted(const wchar_t *name, AMDataType type, const wchar_t *script)
{
   AssetAttribute attribute{.name = name, .dataType = type};
   SetAssetAttributeScript(&attribute, script);
   return attribute;
}

// The five attributes cover the rules under test: a plain one, a mandatory one, and three whose
// system type lets autofill take the value from the linked node. Nothing here gives an asset
// values, so a new one starts without even its mandatory owner.
class AssetProperties : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearAssetAttributes();
      RegisterAssetAttribute({.name = L"note"});
      RegisterAssetAttribute({.name = L"owner", .isMandatory = true});
      RegisterAssetAttribute({.name = L"vendor", .systemType = AMSystemType::VENDOR});
      RegisterAssetAttribute({.name = L"model", .systemType = AMSystemType::MODEL});
      RegisterAssetAttribute({.name = L"address", .dataType = AMDataType::IP_ADDRESS, .systemType = AMSystemType::IP_ADDRESS});
   }
   void TearDown() override
   {
      ClearAssetAttributes();
      ResetObjectStore();
      ClearTables({L"asset_change_log"});
   }
};

TEST_F(AssetProperties, ValuesFitTheColumnAndDeletesAreRefusedByRule)
{
   auto asset = Insert(std::make_shared<Asset>(L"desk"));
   // The limit is tested on both sides: 2000 characters are taken whole, 2001 are refused. The
   // value is not cut, unlike the same text in the change log.
   std::wstring fits(2000, L'x');
   EXPECT_EQ(asset->setProperty(L"note", fits.c_str(), 0).first, static_cast<uint32_t>(RCC_SUCCESS));
   std::wstring tooLong(2001, L'y');
   EXPECT_EQ(asset->setProperty(L"note", tooLong.c_str(), 0), AssetResult(RCC_VALIDATION_ERROR, String(L"Value is too long")));
   // The length is still 2000, so the refused text did not replace the earlier value.
   EXPECT_EQ(asset->getProperty(L"note")->length(), 2000u);

   EXPECT_EQ(asset->deleteProperty(L"owner", 0), static_cast<uint32_t>(RCC_MANDATORY_PROPERTY)) << "even without a value";
   // The attribute is registered and not mandatory, but the asset has no value for it, and that
   // too is answered as an unknown attribute.
   EXPECT_EQ(asset->deleteProperty(L"vendor", 0), static_cast<uint32_t>(RCC_UNKNOWN_ATTRIBUTE));
   EXPECT_EQ(asset->deleteProperty(L"note", 4), static_cast<uint32_t>(RCC_SUCCESS));
   // A delete leaves its own row, with NULL as the new value and the user who asked for it.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM asset_change_log WHERE operation=1 AND new_value IS NULL AND user_id=4"), L"1");
}

TEST_F(AssetProperties, PropertiesAndTheLastChangeComeBackAfterARestart)
{
   auto asset = Insert(std::make_shared<Asset>(L"desk"));
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   ASSERT_EQ(asset->setProperty(L"note", L"by the window", 12).first, static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(asset->setProperty(L"owner", L"ops", 12).first, static_cast<uint32_t>(RCC_SUCCESS));
   LinkAsset(asset.get(), node.get(), nullptr, nullptr);
   // The time is read after the link is made, so the comparison after the restart holds whether or
   // not linking moves it.
   time_t changed = asset->getLastUpdateTimestamp();
   uint32_t assetId = asset->getId();
   // The pointers are dropped before the restart so that the test does not keep the old objects
   // alive; the asset is found again by its ID alone.
   asset.reset();
   node.reset();
   // The restart brings back only what the database holds, so everything has to be saved first.
   SaveEverything();
   ASSERT_TRUE(RestartObjectStore());

   auto loaded = std::static_pointer_cast<Asset>(FindObjectById(assetId, OBJECT_ASSET));
   ASSERT_NE(loaded, nullptr);
   EXPECT_STREQ(loaded->getProperty(L"note")->cstr(), L"by the window");
   EXPECT_STREQ(loaded->getProperty(L"owner")->cstr(), L"ops");
   EXPECT_EQ(loaded->getLastUpdateTimestamp(), changed);
   EXPECT_EQ(loaded->getLastUpdateUserId(), 12u);
   EXPECT_NE(loaded->getLinkedObjectId(), 0u);
}

TEST_F(AssetProperties, TheMessageFormCarriesTheLinkWhichAGenericModificationLeavesAlone)
{
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   auto asset = Insert(std::make_shared<Asset>(L"desk"));
   ASSERT_EQ(asset->setProperty(L"note", L"spare", 5).first, static_cast<uint32_t>(RCC_SUCCESS));
   LinkAsset(asset.get(), node.get(), L"PSU-1", nullptr);
   OVCPMessage msg;
   asset->fillMessage(&msg, 0, true);
   // The linked object and the component name given to LinkAsset travel in separate fields, the
   // component in the serial number field.
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NEW_ASSET_LINKED_OBJECT_ID), node->getId());
   wchar_t text[64];
   EXPECT_STREQ(msg.getFieldAsString(VID_SERIAL_NUMBER, text, 64), L"PSU-1");
   EXPECT_EQ(msg.getFieldAsUInt32(VID_LAST_UPDATE_UID), 5u);
   // Five attributes are registered but only one has a value, and the message counts values. The
   // value itself is read one field above the base.
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ASSET_PROPERTIES), 1u);
   EXPECT_STREQ(msg.getFieldAsString(VID_ASSET_PROPERTIES_BASE + 1, text, 64), L"spare");

   OVCPMessage change;
   // A link of 0 would undo the link if it were applied. The call answers success all the same,
   // and the check below shows that the field had no effect.
   change.setField(VID_NEW_ASSET_LINKED_OBJECT_ID, static_cast<uint32_t>(0));
   EXPECT_EQ(asset->modifyFromMessage(change, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(asset->isLinkedToComponent(node->getId(), L"PSU-1")) << "links change through LinkAsset and UnlinkAsset only";
}

TEST_F(AssetProperties, AutofillTakesTheNodesValuesAndRunsScriptsOnIt)
{
   // The script gives a different text once it sees a value: the first run finds null and returns
   // "server/label", the second finds that text and returns "again". $object is the linked node
   // and $name the attribute.
   RegisterAssetAttribute(Scripted(L"label", AMDataType::STRING, L"if ($value == null) return $object.name .. \"/\" .. $name; return \"again\";"));
   // A script that returns null and one that aborts must both leave their attribute without a
   // value.
   RegisterAssetAttribute(Scripted(L"skipped", AMDataType::STRING, L"return null;"));
   RegisterAssetAttribute(Scripted(L"stopped", AMDataType::STRING, L"abort;"));
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   node->setVendor(L"Acme");
   node->setProductName(L"Router 9");
   auto asset = Insert(std::make_shared<Asset>(L"desk"));
   // Model and address are filled beforehand because they follow opposite rules: autofill keeps a
   // model that is already there but replaces the address with the node's.
   ASSERT_EQ(asset->setProperty(L"model", L"kept", 0).first, static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(asset->setProperty(L"address", L"192.168.0.9", 0).first, static_cast<uint32_t>(RCC_SUCCESS));
   LinkAsset(asset.get(), node.get(), nullptr, nullptr);

   asset->autoFillProperties();
   EXPECT_STREQ(asset->getProperty(L"vendor")->cstr(), L"Acme");
   EXPECT_STREQ(asset->getProperty(L"model")->cstr(), L"kept") << "a filled model is left alone";
   EXPECT_STREQ(asset->getProperty(L"address")->cstr(), L"10.0.0.1") << "the address is always overwritten";
   EXPECT_STREQ(asset->getProperty(L"label")->cstr(), L"server/label");
   asset->autoFillProperties();
   EXPECT_STREQ(asset->getProperty(L"label")->cstr(), L"again") << "the script sees the value it set";
   EXPECT_EQ(asset->getProperty(L"skipped"), nullptr);
   EXPECT_EQ(asset->getProperty(L"stopped"), nullptr);
   EXPECT_EQ(QueryValue(L"SELECT user_id FROM asset_change_log WHERE attribute_name='vendor'"), L"0") << "autofill is the system's";
}

TEST_F(AssetProperties, AnAutofillValueValidationRefusesIsRaisedOnTheLinkedObject)
{
   RegisterAssetAttribute(Scripted(L"slots", AMDataType::INTEGER, L"return \"many\";"));
   AssetAttribute slots;
   // The registered definition is read back, given a display name and registered again under the
   // same name, so the event can show name and display name as different texts.
   ASSERT_TRUE(FindAssetAttribute(L"slots", &slots));
   slots.displayName = L"Slot count";
   RegisterAssetAttribute(slots);
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   auto asset = Insert(std::make_shared<Asset>(L"desk"));
   LinkAsset(asset.get(), node.get(), nullptr, nullptr);
   // A valid value is in place first. The refused run must leave it alone, and the event can then
   // report both: 4 as the current value and "many" as the new one.
   ASSERT_EQ(asset->setProperty(L"slots", L"4", 0).first, static_cast<uint32_t>(RCC_SUCCESS));

   EventRecorder events;
   asset->autoFillProperties();
   EXPECT_STREQ(asset->getProperty(L"slots")->cstr(), L"4");
   std::vector<PostedEvent> posted = events.events();
   // The event is looked up by its code because the same run may post others.
   auto failure = std::find_if(posted.begin(), posted.end(), [](const PostedEvent &e) { return e.code == SYS_ASSET_AUTO_UPDATE_FAILED; });
   ASSERT_NE(failure, posted.end());
   // The event comes from the linked node, not from the asset whose value was refused.
   EXPECT_EQ(failure->sourceObjectId, node->getId());
   EXPECT_EQ(failure->parameterNames, (std::vector<String>{L"name", L"displayName", L"dataType", L"currValue", L"newValue", L"reason"}));
   // The data type is sent as its number in text form, here "1" for an integer, and the last
   // parameter is the validation's own message.
   EXPECT_EQ(failure->parameterValues, (std::vector<String>{L"slots", L"Slot count", L"1", L"4", L"many", L"Not an integer"}));
}
} // namespace
