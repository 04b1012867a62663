// Locations and postal addresses in messages: what is written is read back,
// and a partial update keeps the parts it does not carry.
#include "ovcp-fields.h"
#include "ovcp.h"
#include "ovgeolocation.h"
#include "ovpostaladdr.h"

#include <gtest/gtest.h>

#include <string>

// The location goes through the message and is compared as a whole. A message without location
// fields must give an invalid location.
TEST(LocationMessage, GeoLocationReadsBackWhatItWrote)
{
   OVCPMessage msg;
   GeoLocation(GL_GPS, 56.95, -24.1, 15, 1700000000).fillMessage(&msg);
   GeoLocation location(msg);
   EXPECT_TRUE(location.equals(GeoLocation(GL_GPS, 56.95, -24.1, 15, 1700000000)));
   EXPECT_TRUE(location.isValid());
   EXPECT_FALSE(GeoLocation(OVCPMessage()).isValid());
}

TEST(LocationMessage, AddressUpdateReplacesThePartsPresentCutToTheirRoom)
{
   PostalAddress current(L"Latvia", L"Vidzeme", L"Riga", L"Centre", L"Brivibas 1", L"LV-1050");
   OVCPMessage msg;
   // The three texts are longer than their parts allow, so each must be cut to exactly its limit.
   // The empty district is present in the message and so clears the old one, while country and
   // region are absent and keep their values.
   msg.setField(VID_CITY, std::wstring(70, L'c').c_str());
   msg.setField(VID_STREET_ADDRESS, std::wstring(300, L's').c_str());
   msg.setField(VID_POSTCODE, std::wstring(40, L'p').c_str());
   msg.setField(VID_DISTRICT, L"");
   PostalAddress updated = current.updatedFromMessage(msg);
   EXPECT_STREQ(updated.getCountry().cstr(), L"Latvia");
   EXPECT_STREQ(updated.getRegion().cstr(), L"Vidzeme");
   EXPECT_EQ(updated.getCity().length(), PostalAddress::PART_LENGTH);
   EXPECT_EQ(updated.getStreetAddress().length(), PostalAddress::STREET_ADDRESS_LENGTH);
   EXPECT_EQ(updated.getPostcode().length(), PostalAddress::POSTCODE_LENGTH);
   EXPECT_STREQ(updated.getDistrict().cstr(), L"");

   OVCPMessage written;
   updated.fillMessage(&written);
   // Starting from an empty address, the country can come from the message alone, which shows that
   // fillMessage also writes parts the update did not touch.
   EXPECT_TRUE(PostalAddress().updatedFromMessage(written).getCountry().equals(L"Latvia"));
}
