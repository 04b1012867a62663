// The server address lists' tests: what an element contains and how it
// reads, a replacement that fails half-way and leaves the stored list, and
// the excluded subnets by zone, kept when a reload cannot read the table.
#include "core-db-environment.h"

#include <gtest/gtest.h>
#include <ovcore-topology-address-lists.h>
#include <ovcore-topology.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
InetAddress Address(const wchar_t *text)
{
   return InetAddress::parse(text);
}

TEST(AddressListElementTest, RangesIncludeBothEndsAndSubnetsTheirBroadcast)
{
   InetAddressListElement range(Address(L"10.0.0.10"), Address(L"10.0.0.20"));
   InetAddressListElement subnet(Address(L"10.0.0.0"), 24);
   const struct
   {
      const InetAddressListElement *element;
      const wchar_t *address;
      bool contained;
   } cases[] = {
      {&range, L"10.0.0.10", true}, {&range, L"10.0.0.20", true},   {&range, L"10.0.0.21", false},
      {&range, L"10.0.0.9", false}, {&subnet, L"10.0.0.255", true}, {&subnet, L"10.0.1.0", false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(c.contained, c.element->contains(Address(c.address))) << c.element->toString().cstr() << " " << c.address;
}

TEST(AddressListElementTest, TextNamesTheZoneUnlessAnyZone)
{
   EXPECT_STREQ(L"10.0.0.0/24@0", InetAddressListElement(Address(L"10.0.0.0"), 24).toString().cstr());
   EXPECT_STREQ(L"10.0.0.10-10.0.0.20@7", InetAddressListElement(Address(L"10.0.0.10"), Address(L"10.0.0.20"), 7, 3).toString().cstr());
   EXPECT_STREQ(L"10.0.0.0-10.255.255.255", InetAddressListElement(Address(L"10.0.0.0"), Address(L"10.255.255.255"), -1).toString().cstr());
   EXPECT_EQ(32, InetAddressListElement(Address(L"10.0.0.1"), 40).getBaseAddress().getMaskBits());
   EXPECT_EQ(0, InetAddressListElement(Address(L"10.0.0.1"), -3).getBaseAddress().getMaskBits());
}

class AddressListStoreTest : public testing::Test
{
 protected:
   void SetUp() override { ClearTables({L"address_lists"}); }
   void TearDown() override
   {
      ClearTables({L"address_lists"});
      ReloadTopologyExcludedSubnets();
   }

   static std::unique_ptr<OVCPMessage> ListMessage(uint32_t listType, const std::vector<InetAddressListElement> &entries)
   {
      auto msg = std::make_unique<OVCPMessage>();
      msg->setField(VID_ADDR_LIST_TYPE, listType);
      msg->setField(VID_NUM_RECORDS, static_cast<uint32_t>(entries.size()));
      for (size_t i = 0; i < entries.size(); i++)
         entries[i].fillMessage(msg.get(), VID_LIST_BASE + static_cast<uint32_t>(i) * 10);
      return msg;
   }
   static std::vector<std::wstring> Stored(int listType)
   {
      std::unique_ptr<ObjectArray<InetAddressListElement>> list(LoadServerAddressList(listType));
      std::vector<std::wstring> texts;
      for (int i = 0; (list != nullptr) && (i < list->size()); i++)
         texts.push_back(list->get(i)->toString().cstr());
      return texts;
   }
};

// Refuses every insert of the address 10.9.9.9 until it goes out of scope.
class RefusedAddress
{
 public:
   RefusedAddress()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL(L"CREATE FUNCTION refuse_address() RETURNS trigger AS $$ BEGIN IF NEW.addr1 = '10.9.9.9' THEN RAISE EXCEPTION "
                    L"'refused'; END IF; RETURN NEW; END; $$ LANGUAGE plpgsql");
         ExecuteSQL(L"CREATE TRIGGER refuse_address BEFORE INSERT ON address_lists FOR EACH ROW EXECUTE FUNCTION refuse_address()");
      }
      else
      {
         ExecuteSQL(L"CREATE TRIGGER refuse_address BEFORE INSERT ON address_lists WHEN NEW.addr1 = '10.9.9.9' "
                    L"BEGIN SELECT RAISE(ABORT, 'refused'); END");
      }
   }
   ~RefusedAddress()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL(L"DROP TRIGGER refuse_address ON address_lists");
         ExecuteSQL(L"DROP FUNCTION refuse_address()");
      }
      else
      {
         ExecuteSQL(L"DROP TRIGGER refuse_address");
      }
   }
};

TEST_F(AddressListStoreTest, AFailedInsertRollsTheWholeReplacementBack)
{
   ASSERT_TRUE(UpdateAddressListFromMessage(*ListMessage(2, {InetAddressListElement(Address(L"10.1.0.0"), 16)})));
   {
      RefusedAddress refused;
      EXPECT_FALSE(UpdateAddressListFromMessage(
          *ListMessage(2, {InetAddressListElement(Address(L"10.2.0.0"), 16), InetAddressListElement(Address(L"10.9.9.9"), 32)})));
   }
   EXPECT_EQ(std::vector<std::wstring>{L"10.1.0.0/16@0"}, Stored(2)) << "the old list stays, the first new row is gone";
}

TEST_F(AddressListStoreTest, ExcludedSubnetsApplyToTheirZoneAndSurviveAFailedReload)
{
   InetAddressListElement zoneFive(Address(L"10.5.0.0"), Address(L"10.5.0.255"), 5, 0);
   InetAddressListElement everyZone(Address(L"10.6.0.0"), Address(L"10.6.0.255"), -1, 0);
   ASSERT_TRUE(UpdateAddressListFromMessage(*ListMessage(3, {zoneFive, everyZone})));
   ReloadTopologyExcludedSubnets();
   EXPECT_TRUE(IsAddressInTopologyExcludedSubnet(5, Address(L"10.5.0.1")));
   EXPECT_FALSE(IsAddressInTopologyExcludedSubnet(4, Address(L"10.5.0.1")));
   EXPECT_TRUE(IsAddressInTopologyExcludedSubnet(4, Address(L"10.6.0.1")));
   EXPECT_FALSE(IsAddressInTopologyExcludedSubnet(5, Address(L"10.7.0.1")));

   ExecuteSQL(L"ALTER TABLE address_lists RENAME TO address_lists_away");
   ReloadTopologyExcludedSubnets();
   ExecuteSQL(L"ALTER TABLE address_lists_away RENAME TO address_lists");
   EXPECT_TRUE(IsAddressInTopologyExcludedSubnet(5, Address(L"10.5.0.1"))) << "an unreadable table keeps the loaded list";
}
} // namespace
