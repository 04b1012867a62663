// A postal address: six optional texts, each empty when not given.
//
// A value; safe to share between threads for reading.
#pragma once

#include "ovstring.h"

struct json_t;

class PostalAddress
{
   String m_country;
   String m_region;
   String m_city;
   String m_district;
   String m_streetAddress;
   String m_postcode;

 public:
   PostalAddress() = default;
   // A null text leaves that part empty.
   PostalAddress(const wchar_t *country, const wchar_t *region, const wchar_t *city, const wchar_t *district,
                 const wchar_t *streetAddress, const wchar_t *postcode)
       : m_country(Text(country)), m_region(Text(region)), m_city(Text(city)), m_district(Text(district)),
         m_streetAddress(Text(streetAddress)), m_postcode(Text(postcode))
   {
   }

   const String &getCountry() const { return m_country; }
   const String &getRegion() const { return m_region; }
   const String &getCity() const { return m_city; }
   const String &getDistrict() const { return m_district; }
   const String &getStreetAddress() const { return m_streetAddress; }
   const String &getPostcode() const { return m_postcode; }
   // {"country", "region", "city", "district", "streetAddress", "postcode"};
   // new for the caller.
   json_t *toJson() const;

 private:
   static const wchar_t *Text(const wchar_t *text) { return (text != nullptr) ? text : L""; }
};
