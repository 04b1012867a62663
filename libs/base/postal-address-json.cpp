// JSON form of a postal address.
#include "ovjson.h"
#include "ovpostaladdr.h"

json_t *PostalAddress::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "country", json_string_w(m_country));
   json_object_set_new(json, "region", json_string_w(m_region));
   json_object_set_new(json, "city", json_string_w(m_city));
   json_object_set_new(json, "district", json_string_w(m_district));
   json_object_set_new(json, "streetAddress", json_string_w(m_streetAddress));
   json_object_set_new(json, "postcode", json_string_w(m_postcode));
   return json;
}
