// Asset property values against the rules of their attributes: each data
// type's checks with the reason the last failing one gives, the unknown
// attribute, and the unique constraint against the values other assets hold.
#include "lookup-tree.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>

#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// Registers one attribute for each rule to be tested and passes values to
// ValidateAssetPropertyValue, which gives a result code and a reason. The attribute definitions in
// SetUp and the table of cases belong together: a changed range alters which reason a row expects.
// A value can fail several checks, and the reason reported is that of the last one. The time zone
// is replaced for the whole process during a test and put back afterwards, and the attributes and
// the store are cleared.
class AssetValidation : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Dates are checked in local time: a zone whose clocks change on the
      // last Sundays of March and October (2024-03-31, 2024-10-27).
      const char *zone = getenv("TZ");
      // The text is copied because the pointer from getenv may no longer be valid after setenv.
      // The flag beside it tells an unset variable from an empty one, so that TearDown can restore
      // either.
      m_savedZone = (zone != nullptr) ? zone : "";
      m_hadZone = zone != nullptr;
      setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
      // Makes the C library take up the changed variable; TearDown needs the same call after
      // restoring it.
      tzset();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // For strings the range limits the length: "ab" with 2 characters is too short,
      // "abcdefghijk" with 11 too long.
      RegisterAssetAttribute({.name = L"label", .dataType = AMDataType::STRING, .rangeMin = 3, .rangeMax = 10});
      // A maximum of 0 still counts when the minimum is set. "a" is shorter than 3 and longer than
      // 0, and the later check gives the reason.
      RegisterAssetAttribute({.name = L"shortOnly", .dataType = AMDataType::STRING, .rangeMin = 3, .rangeMax = 0});
      // With both limits at 0 there is no range, and only the general limit of 2000 characters
      // remains.
      RegisterAssetAttribute({.name = L"note", .dataType = AMDataType::STRING});
      // The range is checked even when the text is not a whole number: "abc" counts as 0 and is
      // reported as too small, "12abc" as 12 and so too big. An empty value is 0 as well and falls
      // below 1.
      RegisterAssetAttribute({.name = L"slots", .dataType = AMDataType::INTEGER, .rangeMin = 1, .rangeMax = 10});
      // Without a range the format error itself comes through, and an empty value is accepted.
      // 99999999999 is refused because it does not fit in 32 bits.
      RegisterAssetAttribute({.name = L"count", .dataType = AMDataType::INTEGER});
      RegisterAssetAttribute({.name = L"weight", .dataType = AMDataType::NUMBER});
      // Infinity compares as beyond 5 or below -5, so the range gives the reason. NaN is neither
      // above nor below a limit, so "Not a number" stands. For weight, which has no range,
      // infinity gives that reason too, and 1e999 overflows to it.
      RegisterAssetAttribute({.name = L"load", .dataType = AMDataType::NUMBER, .rangeMin = -5, .rangeMax = 5});
      RegisterAssetAttribute({.name = L"managed", .dataType = AMDataType::BOOLEAN});
      AssetAttribute colour{.name = L"colour", .dataType = AMDataType::ENUM};
      // The first text is the value to store, the second its display name. Only the first is
      // accepted, so "red" passes and "Red" does not.
      colour.enumValues.set(L"red", L"Red");
      colour.enumValues.set(L"green", L"Green");
      RegisterAssetAttribute(colour);
      RegisterAssetAttribute({.name = L"mac", .dataType = AMDataType::MAC_ADDRESS});
      RegisterAssetAttribute({.name = L"ip", .dataType = AMDataType::IP_ADDRESS});
      RegisterAssetAttribute({.name = L"guid", .dataType = AMDataType::UUID});
      RegisterAssetAttribute({.name = L"owner", .dataType = AMDataType::OBJECT_REFERENCE});
      RegisterAssetAttribute({.name = L"bought", .dataType = AMDataType::DATE});
      RegisterAssetAttribute({.name = L"serial", .isUnique = true});
   }
   void TearDown() override
   {
      if (m_hadZone)
         setenv("TZ", m_savedZone.c_str(), 1);
      else
         unsetenv("TZ");
      tzset();
      ClearAssetAttributes();
      ResetObjectStore();
   }

   std::string m_savedZone;
   bool m_hadZone = false;
};

TEST_F(AssetValidation, EachDataTypeAcceptsItsFormsAndNamesTheLastFailedCheck)
{
   auto container = Insert(std::make_shared<Container>(L"shelf"));
   // The id is known only at run time. The rows for owner use it as it is and with a letter
   // appended, which must not pass as the same number.
   std::wstring existing = std::to_wstring(container->getId());
   struct Case
   {
      const wchar_t *attribute;
      std::wstring value;
      const wchar_t *reason; // empty: accepted
   };
   // 20240229 exists because 2024 is a leap year, 20230229 does not. 20240331 and 20241027 are the
   // days on which the clocks change, where converting to local time and back could shift the
   // result. 4000000000 is a well-formed object id that no object in this store has, so it gets a
   // different reason from the malformed ones.
   const Case cases[] = {
       {L"label", L"ab", L"String is too short"},
       {L"label", L"abcdefghijk", L"String is too long"},
       {L"label", L"abc", L""},
       {L"shortOnly", L"a", L"String is too long"},
       {L"note", std::wstring(2000, L'x'), L""},
       {L"note", std::wstring(2001, L'x'), L"Value is too long"},
       {L"slots", L"abc", L"Integer is too small"},
       {L"slots", L"12abc", L"Integer is too big"},
       {L"slots", L"0x5", L""},
       {L"slots", L"", L"Integer is too small"},
       {L"count", L"", L""},
       {L"count", L"7x", L"Not an integer"},
       {L"count", L"99999999999", L"Not an integer"},
       {L"weight", L"-1.5e3", L""},
       {L"weight", L"1,5", L"Not a number"},
       {L"load", L"6", L"Number is too big"},
       {L"load", L"-5.5", L"Number is too small"},
       {L"load", L"nan", L"Not a number"},
       {L"load", L"-nan", L"Not a number"},
       {L"load", L"NaN(1)", L"Not a number"},
       {L"load", L"inf", L"Number is too big"},
       {L"load", L"-Infinity", L"Number is too small"},
       {L"weight", L"NAN", L"Not a number"},
       {L"weight", L"INF", L"Not a number"},
       {L"weight", L"1e999", L"Not a number"},
       {L"managed", L"YES", L""},
       {L"managed", L"Off", L""},
       {L"managed", L"42", L""},
       {L"managed", L"", L""},
       {L"managed", L"maybe", L"Not a boolean value"},
       {L"colour", L"red", L""},
       {L"colour", L"Red", L"Invalid enum value"},
       {L"mac", L"00:11:22:33:44:55", L""},
       {L"mac", L"00:00:00:00:00:00", L"Invalid MAC address format"},
       {L"mac", L"00:11", L"Invalid MAC address format"},
       {L"ip", L"fe80::1", L""},
       {L"ip", L"10.0.0.256", L"Invalid IP address format"},
       {L"guid", L"8d3c7a5e-1f2b-4c6d-9e8f-0a1b2c3d4e5f", L""},
       {L"guid", L"00000000-0000-0000-0000-000000000000", L"Invalid UUID format"},
       {L"guid", L"not a uuid", L"Invalid UUID format"},
       {L"owner", existing, L""},
       {L"owner", L"0", L"Invalid object reference"},
       {L"owner", existing + L"x", L"Invalid object reference"},
       {L"owner", L"4000000000", L"Referenced object not found"},
       {L"bought", L"20240229", L""},
       {L"bought", L"20240331", L""},
       {L"bought", L"20241027", L""},
       {L"bought", L"20230229", L"Invalid date"},
       {L"bought", L"18991231", L"Invalid date"},
       {L"bought", L"2024-02-29", L"Invalid date format"},
       {L"bought", L"0", L"Invalid date format"},
   };
   for (const Case &c : cases)
   {
      AssetResult result = ValidateAssetPropertyValue(c.attribute, c.value.c_str());
      EXPECT_EQ(result.first, (*c.reason == 0) ? RCC_SUCCESS : RCC_VALIDATION_ERROR) << c.attribute << L" = " << c.value;
      // The reason is compared for accepted values too, where it must be empty.
      EXPECT_STREQ(result.second.cstr(), c.reason) << c.attribute << L" = " << c.value;
   }
}

TEST_F(AssetValidation, UnknownAttributeIsRefused)
{
   // The registered name is "label", so the capital letter alone makes it unknown.
   AssetResult result = ValidateAssetPropertyValue(L"Label", L"abc");
   EXPECT_EQ(result.first, RCC_UNKNOWN_ATTRIBUTE) << "names are compared with their case";
   EXPECT_STREQ(result.second.cstr(), L"No such attribute");
}

TEST_F(AssetValidation, UniqueValueHeldByOtherAssetsNamesEachOfThem)
{
   StringMap properties;
   properties.set(L"serial", L"SN-1");
   // The values go in through the constructor, which lets two assets hold the same serial although
   // the attribute is unique.
   Insert(std::make_shared<Asset>(L"first", properties));
   Insert(std::make_shared<Asset>(L"second", properties));
   // Changing the map leaves the first two assets with SN-1.
   properties.set(L"serial", L"sn-1");
   Insert(std::make_shared<Asset>(L"third", properties));

   AssetResult result = ValidateAssetPropertyValue(L"serial", L"SN-1");
   EXPECT_EQ(result.first, RCC_VALIDATION_ERROR);
   std::wstring reason = result.second.cstr();
   // The reason is searched and not compared whole, so the test does not depend on the order in
   // which the assets are named.
   EXPECT_NE(reason.find(L"Unique constraint violation (same value already set on first)"), std::wstring::npos) << reason;
   EXPECT_NE(reason.find(L"Unique constraint violation (same value already set on second)"), std::wstring::npos) << reason;
   // sn-1 differs from SN-1 only in case and does not count as the same value.
   EXPECT_EQ(reason.find(L"third"), std::wstring::npos) << reason;
   EXPECT_EQ(ValidateAssetPropertyValue(L"serial", L"SN-2").first, RCC_SUCCESS);
}
} // namespace
