#include "core-db-environment.h"

#include <ovcore-countries.h>

namespace
{
class CountryCodes : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      ExecuteSQL(L"INSERT INTO country_codes (numeric_code,alpha_code,alpha3_code,name) VALUES "
                 L"('840','US','USA','United States of America'),('276','DE','DEU','Germany'),('999','XX','USA','Shadowed')");
      ExecuteSQL(L"INSERT INTO currency_codes (numeric_code,alpha_code,description,exponent) VALUES "
                 L"('392','JPY','Yen',0),('840','USD','US Dollar',2),('048','BHD','Bahraini Dinar',3)");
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
   EXPECT_EQ(Text(CountryAlphaCode(L"usa")), "US") << "first matching row wins";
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
