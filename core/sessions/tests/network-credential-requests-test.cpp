// The zones' credential lists through the client: a zone's secrets need
// the right to read its credentials, not reading or changing the zone; the global lists need the server configuration right; refusals
// and replacements are audited with the zone, or object 0 for the global list.
#include "object-request-fixture.h"

#include <ovcore-classes-zone.h>
#include <ovcore-security-system-rights.h>

namespace
{
std::function<void(OVCPMessage &)> InZone(int32_t zone)
{
   return [zone](OVCPMessage &m)
   {
      m.setField(VID_ZONE_UIN, zone);
      m.setField(VID_WELL_KNOWN_PORT_TAG, L"ssh");
   };
}
} // namespace

class NetworkCredentialRequestTest : public ObjectRequestTest
{
 protected:
   std::shared_ptr<Zone> zone;

   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      ClearTables({L"snmp_communities", L"usm_credentials", L"shared_secrets", L"well_known_ports", L"ssh_credentials"});
      SetServerFlag(AF_ENABLE_ZONING);
      zone = Insert(std::make_shared<Zone>(12, L"branch"));
      ASSERT_EQ(result(CMD_UPDATE_COMMUNITY_LIST,
                       [](OVCPMessage &m)
                       {
                          m.setField(VID_ZONE_UIN, static_cast<int32_t>(12));
                          m.setField(VID_NUM_STRINGS, static_cast<uint32_t>(1));
                          m.setField(VID_LIST_BASE, L"branch-secret");
                       }),
                RCC_SUCCESS);
   }
};

TEST_F(NetworkCredentialRequestTest, AZoneReaderSeesNoCredentialsWithoutTheRightToThem)
{
   const uint16_t reads[] = {CMD_GET_COMMUNITY_LIST, CMD_GET_USM_CREDENTIALS, CMD_GET_SHARED_SECRET_LIST, CMD_GET_WELL_KNOWN_PORT_LIST,
                             CMD_GET_SSH_CREDENTIALS};
   auto reader = userSession();
   zone->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
   for (uint16_t code : reads)
   {
      EXPECT_EQ(result(*reader, code, InZone(12)), RCC_ACCESS_DENIED) << "code " << code;
      EXPECT_EQ(result(*reader, code, InZone(-1)), RCC_ACCESS_DENIED) << "the global list, code " << code;
   }
   EXPECT_EQ(result(CMD_GET_COMMUNITY_LIST, InZone(77)), RCC_INVALID_ZONE_ID);

   auto modifier = userSession();
   zone->setUserAccess(modifier->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   for (uint16_t code : reads)
      EXPECT_EQ(result(*modifier, code, InZone(12)), RCC_ACCESS_DENIED) << "changing the zone is not reading its secrets, code " << code;

   auto entitled = userSession();
   zone->setUserAccess(entitled->getUserId(), OBJECT_ACCESS_READ_CREDENTIALS);
   for (uint16_t code : reads)
      EXPECT_EQ(result(*entitled, code, InZone(12)), RCC_SUCCESS) << "code " << code;
   auto reply = request(*entitled, CMD_GET_COMMUNITY_LIST, 0, InZone(12));
   EXPECT_EQ(FieldText(*reply, VID_LIST_BASE), L"branch-secret");
}

TEST_F(NetworkCredentialRequestTest, ReplacementsAreCheckedAndAuditedOnTheirZone)
{
   auto plain = userSession();
   session.clearSent();
   EXPECT_EQ(result(CMD_UPDATE_SSH_CREDENTIALS, InZone(77)), RCC_INVALID_ZONE_ID);
   EXPECT_EQ(session.audit().size(), 1u) << "only the set-up's record: a missing zone is not audited";

   EXPECT_EQ(result(*plain, CMD_UPDATE_WELL_KNOWN_PORT_LIST, InZone(-1)), RCC_ACCESS_DENIED);
   EXPECT_EQ(result(*plain, CMD_UPDATE_SHARED_SECRET_LIST, InZone(12)), RCC_ACCESS_DENIED);
   ASSERT_EQ(plain->audit().size(), 2u);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied on updating list of well-known ports");
   EXPECT_EQ(plain->audit()[1].text, L"Access denied on updating list of well-known agent shared secrets");
   EXPECT_FALSE(plain->audit()[0].success);

   ASSERT_EQ(session.audit().size(), 1u);
   EXPECT_EQ(session.audit()[0].text, L"Updated list of well-known SNMP community strings");
   EXPECT_TRUE(session.audit()[0].success);
}
