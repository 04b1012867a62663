// Country (ISO 3166) and currency (ISO 4217) codes, loaded once at start-up
// from tables country_codes and currency_codes and then only read. Lookups
// walk the table in database order and take the first matching row; numeric
// codes are compared exactly as text, letter codes without regard to case.
//
// Thread-safety: load before other threads look codes up; lookups may then
// run on any thread. Results point into the tables and stay valid for the
// life of the process; callers never free them.
#pragma once

#include <ovtypes.h>

void LoadCountryCodes();
void LoadCurrencyCodes();

// From a numeric or a three-letter code (two-letter codes are not an input).
const wchar_t *CountryAlphaCode(const wchar_t *code);
// From a numeric, two-letter or three-letter code.
const wchar_t *CountryName(const wchar_t *code);
// From a numeric code only.
const wchar_t *CurrencyAlphaCode(const wchar_t *numericCode);
// From a letter or numeric code; 0 when no row matches.
int32_t CurrencyExponent(const wchar_t *code);
const wchar_t *CurrencyName(const wchar_t *code);
