// Country and currency codes: loaded from tables country_codes and currency_codes at start-up,
// then looked up by numeric or letter code for names, letter codes and currency exponents.
#include "ovcore-kernel-countries.h"
#include "pooled-connection.h"

#include <ovlog.h>
#include <ovtext.h>

#include <cmath>
#include <cwchar>
#include <memory>
#include <vector>

struct CountryCode
{
   wchar_t numericCode[4];
   wchar_t alphaCode[3];
   wchar_t alpha3Code[4];
   String name;
};

struct CurrencyCode
{
   wchar_t numericCode[4];
   wchar_t alphaCode[4];
   String name;
   int32_t exponent;
   double multiplier;
};

// Filled once at start-up, before lookups hand out pointers into them.
static std::vector<CountryCode> s_countries;
static std::vector<CurrencyCode> s_currencies;

// Runs the query and hands each row to the reader; the row count, or -1
// when the query failed.
template <typename F> static int ReadRows(const wchar_t *query, F reader)
{
   PooledConnection db;
   if (db.get() == nullptr)
      return -1;
   db_result_t *result = DBSelect(db.get(), query);
   if (result == nullptr)
      return -1;
   int rows = DBGetNumRows(result);
   for (int i = 0; i < rows; i++)
      reader(result, i);
   DBFreeResult(result);
   return rows;
}

void LoadCountryCodes()
{
   std::vector<CountryCode> countries;
   int count = ReadRows(L"SELECT numeric_code,alpha_code,alpha3_code,name FROM country_codes",
                        [&countries](db_result_t *result, int row)
                        {
                           CountryCode c;
                           DBGetField(result, row, 0, c.numericCode, countof(c.numericCode));
                           DBGetField(result, row, 1, c.alphaCode, countof(c.alphaCode));
                           DBGetField(result, row, 2, c.alpha3Code, countof(c.alpha3Code));
                           c.name = DBGetFieldAsString(result, row, 3);
                           countries.push_back(std::move(c));
                        });
   if (count < 0)
      return;
   s_countries = std::move(countries);
   ovlog_debug_tag(L"startup", 4, L"%d country codes loaded", count);
}

void LoadCurrencyCodes()
{
   std::vector<CurrencyCode> currencies;
   int count = ReadRows(L"SELECT numeric_code,alpha_code,description,exponent FROM currency_codes",
                        [&currencies](db_result_t *result, int row)
                        {
                           CurrencyCode c;
                           DBGetField(result, row, 0, c.numericCode, countof(c.numericCode));
                           DBGetField(result, row, 1, c.alphaCode, countof(c.alphaCode));
                           c.name = DBGetFieldAsString(result, row, 2);
                           c.exponent = DBGetFieldInt32(result, row, 3);
                           c.multiplier = pow(10.0, c.exponent);
                           currencies.push_back(std::move(c));
                        });
   if (count < 0)
      return;
   s_currencies = std::move(currencies);
   ovlog_debug_tag(L"startup", 4, L"%d currency codes loaded", count);
}

const wchar_t *CountryAlphaCode(const wchar_t *code)
{
   for (const CountryCode &c : s_countries)
      if (!wcscmp(c.numericCode, code) || !wcscasecmp(c.alpha3Code, code))
         return c.alphaCode;
   return nullptr;
}

const wchar_t *CountryName(const wchar_t *code)
{
   for (const CountryCode &c : s_countries)
      if (!wcscmp(c.numericCode, code) || !wcscasecmp(c.alphaCode, code) || !wcscasecmp(c.alpha3Code, code))
         return c.name.cstr();
   return nullptr;
}

const wchar_t *CurrencyAlphaCode(const wchar_t *numericCode)
{
   for (const CurrencyCode &c : s_currencies)
      if (!wcscmp(c.numericCode, numericCode))
         return c.alphaCode;
   return nullptr;
}

static const CurrencyCode *FindCurrency(const wchar_t *code)
{
   for (const CurrencyCode &c : s_currencies)
      if (!wcscasecmp(c.alphaCode, code) || !wcscmp(c.numericCode, code))
         return &c;
   return nullptr;
}

int32_t CurrencyExponent(const wchar_t *code)
{
   const CurrencyCode *c = FindCurrency(code);
   return (c != nullptr) ? c->exponent : 0;
}

const wchar_t *CurrencyName(const wchar_t *code)
{
   const CurrencyCode *c = FindCurrency(code);
   return (c != nullptr) ? c->name.cstr() : nullptr;
}
