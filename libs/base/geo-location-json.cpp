// JSON form of a location.
#include "ovgeolocation.h"

#include <jansson.h>

// Returns a new reference that the caller must release. json_object_set_new takes over each
// value's reference, so nothing is released here.
json_t *GeoLocation::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "type", json_integer(m_type));
   json_object_set_new(json, "latitude", json_real(m_latitude));
   json_object_set_new(json, "longitude", json_real(m_longitude));
   json_object_set_new(json, "accuracy", json_integer(m_accuracy));
   json_object_set_new(json, "timestamp", json_integer(static_cast<json_int_t>(m_timestamp)));
   return json;
}
