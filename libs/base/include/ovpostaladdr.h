// A postal address: six optional texts, each empty when not given.
//
// A value; safe to share between threads for reading.
#pragma once

#include "ovstring.h"

class OVCPMessage;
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
   // Room of the parts in characters: the street address and the postcode
   // have their own, the others share one.
   static constexpr size_t PART_LENGTH = 63;
   static constexpr size_t STREET_ADDRESS_LENGTH = 255;
   static constexpr size_t POSTCODE_LENGTH = 31;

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
   // Every part in its field, an absent one as empty text.
   void fillMessage(OVCPMessage *msg) const;
   // This address with each part the message or the JSON object carries put
   // in its place (a JSON null as empty text), cut to the part's room (63
   // characters, the street 255, the postcode 31); a JSON null for the
   // whole address gives an empty one.
   PostalAddress updatedFromMessage(const OVCPMessage &msg) const;
   PostalAddress updatedFromJson(json_t *json) const;

 private:
   static const struct PostalAddressPart PARTS[];

   static const wchar_t *Text(const wchar_t *text) { return (text != nullptr) ? text : L""; }
};
