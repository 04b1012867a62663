// Country and currency lookups on the seed rows: by numeric or three-letter code in any case,
// numeric codes compared as text, and unknown codes giving nothing.
#include "core-db-environment.h"

#include <ovcore-kernel-countries.h>

namespace
{
// The seed rows of the creation script.
class CountryCodes : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      LoadCountryCodes();
      LoadCurrencyCodes();
   }
};

std::string Text(const wchar_t *value)
{
   return (value != nullptr) ? Narrow(value) : "<null>";
}

TEST_F(CountryCodes, CountryLookups)
{
   EXPECT_EQ(Text(CountryAlphaCode(L"840")), "US");
   EXPECT_EQ(Text(CountryAlphaCode(L"usa")), "US");
   EXPECT_EQ(Text(CountryAlphaCode(L"US")), "<null>") << "two-letter codes are not an input";
   EXPECT_EQ(Text(CountryName(L"de")), "Germany");
   EXPECT_EQ(Text(CountryName(L"DEU")), "Germany");
   EXPECT_EQ(Text(CountryName(L"276")), "Germany");
   EXPECT_EQ(Text(CountryName(L" 276")), "<null>");
   EXPECT_EQ(Text(CountryName(L"")), "<null>");
}

TEST_F(CountryCodes, CurrencyLookups)
{
   EXPECT_EQ(CurrencyExponent(L"jpy"), 0);
   EXPECT_EQ(CurrencyExponent(L"392"), 0);
   EXPECT_EQ(CurrencyExponent(L"usd"), 2);
   EXPECT_EQ(CurrencyExponent(L"048"), 3);
   EXPECT_EQ(CurrencyExponent(L"48"), 0) << "numeric codes compare as text";
   EXPECT_EQ(CurrencyExponent(L"XYZ"), 0);
   EXPECT_EQ(Text(CurrencyName(L"XYZ")), "<null>");
   EXPECT_EQ(Text(CurrencyName(L"840")), "US Dollar");
   EXPECT_EQ(Text(CurrencyAlphaCode(L"392")), "JPY");
   EXPECT_EQ(Text(CurrencyAlphaCode(L"JPY")), "<null>");
}
} // namespace
