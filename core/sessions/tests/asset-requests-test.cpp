// The asset management requests in one run: attribute definitions created,
// changed and deleted with the asset management right, asset properties
// set and deleted with modify access and refused by validation, assets
// linked and unlinked; each refusal audited, each change visible after.
#include "object-request-fixture.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-business-assets.h>
#include <ovcore-nodes-node.h>
#include <ovcore-security-system-rights.h>

namespace
{
// The name is held as a bare pointer, so it must outlive the request; the string literals the
// tests pass do. A range of 0 to 0, the default, does not limit a value: "serial" is created that
// way and later takes "SN-1".
std::function<void(OVCPMessage &)> Attribute(const wchar_t *name, AMDataType type, bool mandatory, int32_t min = 0, int32_t max = 0)
{
   // The values are captured by copy because the tables below store the function and run it only
   // when their case's turn comes.
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_NAME, name);
      msg.setField(VID_AM_DATA_TYPE, static_cast<uint32_t>(type));
      msg.setField(VID_AM_MANDATORY, static_cast<int16_t>(mandatory ? 1 : 0));
      msg.setField(VID_AM_RANGE_MIN, min);
      msg.setField(VID_AM_RANGE_MAX, max);
   };
}

std::function<void(OVCPMessage &)> Name(const wchar_t *name)
{
   return [=](OVCPMessage &msg) { msg.setField(VID_NAME, name); };
}

std::function<void(OVCPMessage &)> Property(const wchar_t *name, const wchar_t *value)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_NAME, name);
      msg.setField(VID_VALUE, value);
   };
}

// Serves link and unlink requests alike. An empty serial number links the asset to the object as a
// whole, another one to the component that carries it. The target object is not set here: it is
// given beside this function, or added to the message as VID_OBJECT_ID.
std::function<void(OVCPMessage &)> Link(uint32_t assetId, const wchar_t *serial = L"")
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_ASSET_ID, assetId);
      msg.setField(VID_SERIAL_NUMBER, serial);
   };
}

// Attribute definitions belong to no single asset, so the fixture empties them around each test; a
// "serial" left behind would turn the first create into RCC_ASSET_ATTRIBUTE_EXISTS.
class AssetRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      ClearAssetAttributes();
   }
   void TearDown() override
   {
      ClearAssetAttributes();
      ObjectRequestTest::TearDown();
   }
   // A client of a user with just these system rights. Access to objects is a separate matter,
   // which each test grants by user id.
   std::unique_ptr<RecordingClientSession> sessionWith(uint64_t rights)
   {
      std::unique_ptr<RecordingClientSession> s = userSession();
      s->setUserForTest(s->getUserId(), rights);
      return s;
   }
};
} // namespace

// One table of requests runs in order over one asset and one node, and later rows rely on what
// earlier rows left: moving or removing a row can change the outcome of those after it.
TEST_F(AssetRequestTest, SchemaPropertiesAndLinksChangeOnlyWithTheirRights)
{
   auto asset = Insert(std::make_shared<Asset>(L"rack-unit"));
   auto node = Insert(std::make_shared<Node>(L"server", InetAddress::LOOPBACK, 0));
   std::unique_ptr<RecordingClientSession> editor = sessionWith(SYSTEM_ACCESS_ASSET_MANAGEMENT);
   std::unique_ptr<RecordingClientSession> other = sessionWith(0);
   asset->setUserAccess(editor->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   node->setUserAccess(editor->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   uint32_t assetId = asset->getId();
   uint32_t nodeId = node->getId();

   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint16_t code;
      // 0 where the request names no object: the attribute requests go by name and the unlink
      // requests by the asset id in the message.
      uint32_t objectId;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
      const wchar_t *errorText; // null: no text expected
      const wchar_t *audit;     // among the session's new audit records; null: none (links audit through the log itself)
   };
   // The "$slots" range of 1 to 10 decides the property rows: 12 is refused as too big, 4 is
   // stored. Access is checked before the kind of object, so setting a property on the node gives
   // RCC_ACCESS_DENIED to one session and RCC_INCOMPATIBLE_OPERATION to the other. "serial" is
   // made mandatory before its property is set, so deleting the property is refused, yet the
   // attribute itself can be deleted with the value still in place. Unlinking an asset that has no
   // link succeeds.
   const Case cases[] = {
       {"create without the right", other.get(), CMD_CREATE_ASSET_ATTRIBUTE, 0, Attribute(L"serial", AMDataType::STRING, false),
        RCC_ACCESS_DENIED, nullptr, L"Access denied on creating asset attribute"},
       {"create", editor.get(), CMD_CREATE_ASSET_ATTRIBUTE, 0, Attribute(L"serial", AMDataType::STRING, false), RCC_SUCCESS, nullptr,
        L"Asset management attribute \"serial\" created"},
       {"create a taken name", editor.get(), CMD_CREATE_ASSET_ATTRIBUTE, 0, Attribute(L"serial", AMDataType::INTEGER, false),
        RCC_ASSET_ATTRIBUTE_EXISTS, nullptr, nullptr},
       {"create a bad name", editor.get(), CMD_CREATE_ASSET_ATTRIBUTE, 0, Attribute(L"9slots", AMDataType::INTEGER, false),
        RCC_INVALID_OBJECT_NAME, nullptr, nullptr},
       {"create with a range", editor.get(), CMD_CREATE_ASSET_ATTRIBUTE, 0, Attribute(L"$slots", AMDataType::INTEGER, false, 1, 10),
        RCC_SUCCESS, nullptr, L"Asset management attribute \"$slots\" created"},
       {"update without the right", other.get(), CMD_UPDATE_ASSET_ATTRIBUTE, 0, Attribute(L"serial", AMDataType::STRING, true),
        RCC_ACCESS_DENIED, nullptr, L"Access denied on updating asset attribute"},
       {"update to mandatory", editor.get(), CMD_UPDATE_ASSET_ATTRIBUTE, 0, Attribute(L"serial", AMDataType::STRING, true), RCC_SUCCESS,
        nullptr, L"Asset attribute \"serial\" updated"},
       {"update an unknown name", editor.get(), CMD_UPDATE_ASSET_ATTRIBUTE, 0, Attribute(L"colour", AMDataType::STRING, true),
        RCC_UNKNOWN_ASSET_ATTRIBUTE, nullptr, nullptr},

       {"set without modify access", other.get(), CMD_SET_ASSET_PROPERTY, assetId, Property(L"$slots", L"4"), RCC_ACCESS_DENIED, nullptr,
        L"Access denied on setting asset property $slots"},
       {"set a value out of range", editor.get(), CMD_SET_ASSET_PROPERTY, assetId, Property(L"$slots", L"12"),
        RCC_ASSET_PROPERTY_VALIDATION_ERROR, L"Integer is too big", nullptr},
       {"set an unknown attribute", editor.get(), CMD_SET_ASSET_PROPERTY, assetId, Property(L"colour", L"red"),
        RCC_UNKNOWN_ASSET_ATTRIBUTE, L"No such attribute", nullptr},
       {"set", editor.get(), CMD_SET_ASSET_PROPERTY, assetId, Property(L"$slots", L"4"), RCC_SUCCESS, nullptr,
        L"Asset property $slots changed"},
       {"set the mandatory one", editor.get(), CMD_SET_ASSET_PROPERTY, assetId, Property(L"serial", L"SN-1"), RCC_SUCCESS, nullptr,
        L"Asset property serial changed"},
       {"set on a node", editor.get(), CMD_SET_ASSET_PROPERTY, nodeId, Property(L"$slots", L"4"), RCC_INCOMPATIBLE_OPERATION, nullptr,
        nullptr},
       {"set on a node without modify access", other.get(), CMD_SET_ASSET_PROPERTY, nodeId, Property(L"$slots", L"4"), RCC_ACCESS_DENIED,
        nullptr, L"Access denied on setting asset property $slots"},
       {"delete without modify access", other.get(), CMD_DELETE_ASSET_PROPERTY, assetId, Name(L"$slots"), RCC_ACCESS_DENIED, nullptr,
        L"Access denied on deleting asset property $slots"},
       {"delete a mandatory one", editor.get(), CMD_DELETE_ASSET_PROPERTY, assetId, Name(L"serial"), RCC_ASSET_PROPERTY_MANDATORY,
        L"Attribute is mandatory", nullptr},
       {"delete", editor.get(), CMD_DELETE_ASSET_PROPERTY, assetId, Name(L"$slots"), RCC_SUCCESS, nullptr, L"Asset property $slots deleted"},
       {"delete one not set", editor.get(), CMD_DELETE_ASSET_PROPERTY, assetId, Name(L"$slots"), RCC_UNKNOWN_ASSET_ATTRIBUTE, nullptr,
        nullptr},

       {"link without modify access", other.get(), CMD_LINK_ASSET, nodeId, Link(assetId), RCC_ACCESS_DENIED, nullptr,
        L"Access denied on linking this object to asset \"rack-unit\""},
       {"link to a component the node lacks", editor.get(), CMD_LINK_ASSET, nodeId, Link(assetId, L"DISK-9"), RCC_INVALID_ARGUMENT,
        L"Component with serial number DISK-9 not found in node inventory", nullptr},
       {"link to a component of an asset", editor.get(), CMD_LINK_ASSET, assetId, Link(assetId, L"DISK-9"), RCC_INCOMPATIBLE_OPERATION,
        nullptr, nullptr},
       {"link", editor.get(), CMD_LINK_ASSET, nodeId, Link(assetId), RCC_SUCCESS, nullptr, nullptr},
       {"unlink without modify access", other.get(), CMD_UNLINK_ASSET, 0, Link(assetId), RCC_ACCESS_DENIED, nullptr,
        L"Access denied on unlinking this object from asset \"rack-unit\""},
       {"unlink", editor.get(), CMD_UNLINK_ASSET, 0, Link(assetId), RCC_SUCCESS, nullptr, nullptr},
       {"unlink what is not linked", editor.get(), CMD_UNLINK_ASSET, 0, Link(assetId), RCC_SUCCESS, nullptr, nullptr},

       {"delete an attribute without the right", other.get(), CMD_DELETE_ASSET_ATTRIBUTE, 0, Name(L"serial"), RCC_ACCESS_DENIED, nullptr,
        L"Access denied on deleting asset attribute"},
       {"delete an attribute", editor.get(), CMD_DELETE_ASSET_ATTRIBUTE, 0, Name(L"serial"), RCC_SUCCESS, nullptr,
        L"Asset attribute \"serial\" deleted"},
       {"delete it again", editor.get(), CMD_DELETE_ASSET_ATTRIBUTE, 0, Name(L"serial"), RCC_UNKNOWN_ASSET_ATTRIBUTE, nullptr, nullptr},
   };
   for (const Case &c : cases)
   {
      // The sessions are shared by the rows and their audit records pile up, so the count before
      // the request marks where this row's own records begin.
      size_t audited = c.s->audit().size();
      std::shared_ptr<OVCPMessage> reply = request(*c.s, c.code, c.objectId, c.fill);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      // A null text is compared as an empty one, so an error text that nobody expected fails the
      // row too.
      EXPECT_EQ(FieldText(*reply, VID_ERROR_TEXT), std::wstring((c.errorText != nullptr) ? c.errorText : L"")) << c.what;
      std::vector<RecordedAuditRecord> audit = c.s->audit();
      if (c.audit == nullptr)
      {
         EXPECT_EQ(audit.size(), audited) << c.what;
         continue;
      }
      ASSERT_GT(audit.size(), audited) << c.what;
      bool found = false;
      // Only part of a record's text has to match, and it may be any of the new ones, so a request
      // is free to write more than one.
      for (size_t i = audited; i < audit.size(); i++)
         found = found || (audit[i].text.find(c.audit) != std::wstring::npos);
      EXPECT_TRUE(found) << c.what;
   }

   EXPECT_EQ(asset->getLinkedObjectId(), 0u);
   // Never deleted as a property: the row that tried was refused, and "SN-1" stayed until its
   // attribute went.
   EXPECT_EQ(asset->getProperty(L"serial"), nullptr) << "an attribute's deletion takes the assets' values with it";
   // Asked by the session without rights: the schema can be read without the asset management
   // right.
   std::shared_ptr<OVCPMessage> schema = request(*other, CMD_GET_ASSET_MANAGEMENT_SCHEMA, 0);
   ASSERT_EQ(schema->getFieldAsUInt32(VID_AM_ATTRIBUTE_COUNT), 1u);
   EXPECT_EQ(FieldText(*schema, VID_AM_ATTRIBUTES_BASE), L"$slots");
   // The upper bound of the range, as sent when the attribute was created; it lies 8 fields after
   // the attribute's name.
   EXPECT_EQ(schema->getFieldAsInt32(VID_AM_ATTRIBUTES_BASE + 8), 10);
}

// A move touches three objects, the asset, its present holder and the new one, and the user needs
// modify access to each. The test starts with the access to the present holder missing and then
// grants it.
TEST_F(AssetRequestTest, LinkingMovesTheAssetAndNeedsAccessToWhereItIsLinkedNow)
{
   auto asset = Insert(std::make_shared<Asset>(L"chassis"));
   auto first = Insert(std::make_shared<Node>(L"first", InetAddress::LOOPBACK, 0));
   auto second = Insert(std::make_shared<Node>(L"second", InetAddress::LOOPBACK, 0));
   std::unique_ptr<RecordingClientSession> user = sessionWith(0);
   asset->setUserAccess(user->getUserId(), OBJECT_ACCESS_MODIFY);
   second->setUserAccess(user->getUserId(), OBJECT_ACCESS_MODIFY);
   // Done by the fixture's own session, as the user could not link to this node yet.
   ASSERT_EQ(result(CMD_LINK_ASSET, [&](OVCPMessage &msg) { Link(asset->getId())(msg), msg.setField(VID_OBJECT_ID, first->getId()); }),
             RCC_SUCCESS);

   EXPECT_EQ(result(*user, CMD_LINK_ASSET, [&](OVCPMessage &msg) { Link(asset->getId())(msg), msg.setField(VID_OBJECT_ID, second->getId()); }),
             RCC_ACCESS_DENIED);
   // The refusal must come before anything is changed: the asset is still with the first node.
   EXPECT_EQ(asset->getLinkedObjectId(), first->getId());
   first->setUserAccess(user->getUserId(), OBJECT_ACCESS_MODIFY);
   EXPECT_EQ(result(*user, CMD_LINK_ASSET, [&](OVCPMessage &msg) { Link(asset->getId())(msg), msg.setField(VID_OBJECT_ID, second->getId()); }),
             RCC_SUCCESS);
   EXPECT_EQ(asset->getLinkedObjectId(), second->getId());
   // The link is kept at both ends, so the old node has to lose its asset id and the new one has
   // to gain it.
   EXPECT_EQ(first->getAssetId(), 0u);
   EXPECT_EQ(second->getAssetId(), asset->getId());
}

TEST_F(AssetRequestTest, ALinkToADeletedObjectIsClearedByLinkingAndUnlinking)
{
   auto asset = Insert(std::make_shared<Asset>(L"orphan"));
   auto node = Insert(std::make_shared<Node>(L"node", InetAddress::LOOPBACK, 0));
   std::unique_ptr<RecordingClientSession> user = sessionWith(0);
   asset->setUserAccess(user->getUserId(), OBJECT_ACCESS_MODIFY);
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_MODIFY);
   std::unique_ptr<RecordingClientSession> stranger = sessionWith(0);
   // No object in this test has this id, which makes it look like the id of an object that has
   // since gone.
   const uint32_t deletedId = 999999;

   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint16_t code;
      const wchar_t *staleComponent;
      uint32_t rcc;
      uint32_t linkedAfter;
   };
   const Case cases[] = {
       {"unlink from a deleted object", user.get(), CMD_UNLINK_ASSET, nullptr, RCC_SUCCESS, 0},
       {"unlink from a component of a deleted node", user.get(), CMD_UNLINK_ASSET, L"SN-1", RCC_SUCCESS, 0},
       {"link while linked to a deleted object", user.get(), CMD_LINK_ASSET, nullptr, RCC_SUCCESS, node->getId()},
       {"link while linked to a component of a deleted node", user.get(), CMD_LINK_ASSET, L"SN-1", RCC_SUCCESS, node->getId()},
       {"unlink without modify access to the asset", stranger.get(), CMD_UNLINK_ASSET, nullptr, RCC_ACCESS_DENIED, deletedId},
       {"link without modify access to the asset", stranger.get(), CMD_LINK_ASSET, nullptr, RCC_ACCESS_DENIED, deletedId},
   };
   for (const Case &c : cases)
   {
      // An earlier row may have linked the asset to the node. Both ends are cleared first, because
      // setLinkedObject is then used to give the asset alone an id that no object answers to.
      UnlinkAsset(asset.get(), nullptr);
      asset->setLinkedObject(deletedId, c.staleComponent);
      EXPECT_EQ(result(*c.s, c.code, [&](OVCPMessage &msg) { Link(asset->getId())(msg), msg.setField(VID_OBJECT_ID, node->getId()); }), c.rcc)
          << c.what;
      EXPECT_EQ(asset->getLinkedObjectId(), c.linkedAfter) << c.what;
      // The node carries the asset's id only where the asset ended up at the node, and 0 in the
      // other rows.
      EXPECT_EQ(node->getAssetId(), (c.linkedAfter == node->getId()) ? asset->getId() : 0u) << c.what;
   }
}
