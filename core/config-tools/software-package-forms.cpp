// A software package as clients and the web interface receive it.
#include "ovcore-config-tools-software-package.h"

#include <ovcp.h>
#include <ovjson.h>

// Uses eight consecutive ids, baseId to baseId + 7, so a following package has to start at baseId
// + 8 or later.
void SoftwarePackage::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_name);
   msg->setField(baseId + 1, m_version);
   msg->setField(baseId + 2, m_vendor);
   msg->setField(baseId + 3, static_cast<int32_t>(m_installDate));
   msg->setField(baseId + 4, m_url);
   msg->setField(baseId + 5, m_description);
   msg->setField(baseId + 6, m_uninstallKey);
   msg->setField(baseId + 7, m_userName);
}

// Empty text becomes JSON null, so a reader sees a missing value and not an empty string. The new
// reference goes straight to json_object_set_new, which takes it over.
static json_t *TextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}

// All keys are present even when a value is missing; the date is written as a number, also when it
// is 0. The caller owns the returned object and has to release its reference.
json_t *SoftwarePackage::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "name", TextOrNull(m_name));
   json_object_set_new(json, "version", TextOrNull(m_version));
   json_object_set_new(json, "vendor", TextOrNull(m_vendor));
   json_object_set_new(json, "date", json_integer(static_cast<json_int_t>(m_installDate)));
   json_object_set_new(json, "url", TextOrNull(m_url));
   json_object_set_new(json, "description", TextOrNull(m_description));
   json_object_set_new(json, "uninstallKey", TextOrNull(m_uninstallKey));
   json_object_set_new(json, "user", TextOrNull(m_userName));
   return json;
}
