// The preview row of an exported metric in its message and JSON forms, and
// the names of tiers, origins and data types that the preview and the
// export files share.
#include "ovcore-dc-services-export.h"
#include "ovcore-dc-services-origins.h"

#include <ovcp.h>
#include <ovjson.h>
#include <ovtext.h>

#include <jansson.h>

namespace
{
// Turns a metric's numeric codes into text and builds its JSON form from them. A name's position
// in this table is its code, so names may be appended but not moved. Tier and data type names are
// narrow strings and origin names wide ones, which is why toJson uses two different string calls.
const char *const DATA_TYPE_NAMES[] = {"int32", "uint32", "int64", "uint64", "string", "float", "null", "counter32", "counter64"};

// N is deduced from the table, so the bounds check follows its length. With the nine data types,
// code 4 gives "string", while -1 or 9 gives an empty string.
template <size_t N> const char *NameOf(const char *const (&names)[N], int32_t code)
{
   return ((code >= 0) && (static_cast<size_t>(code) < N)) ? names[code] : "";
}

// Empty text becomes JSON null rather than an empty string.
json_t *TextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}
} // namespace

const char *DataExportTierName(int32_t tier)
{
   // Just 2 and 3 have names of their own; 0, 1 and any other code read as raw.
   return (tier == 2) ? "hourly" : ((tier == 3) ? "daily" : "raw");
}

const wchar_t *DataExportOriginName(int32_t origin)
{
   return CodeToText(origin, g_dciOriginNames, L"");
}

const char *DataExportDataTypeName(int32_t dataType)
{
   return NameOf(DATA_TYPE_NAMES, dataType);
}

void DataExportMetricInfo::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, static_cast<int32_t>(ownerId));
   msg->setField(baseId + 1, static_cast<int32_t>(dciId));
   msg->setField(baseId + 2, tag);
   msg->setField(baseId + 3, name);
   msg->setField(baseId + 4, description);
   msg->setField(baseId + 5, unit);
   msg->setField(baseId + 6, static_cast<int16_t>(origin));
   msg->setField(baseId + 7, static_cast<int16_t>(dataType));
   msg->setField(baseId + 8, static_cast<int16_t>(tier));
}

json_t *DataExportMetricInfo::toJson() const
{
   // json_object_set_new takes over the reference to the value it is given, so the caller has just
   // the returned object to release.
   json_t *json = json_object();
   json_object_set_new(json, "ownerId", json_integer(ownerId));
   json_object_set_new(json, "dciId", json_integer(dciId));
   json_object_set_new(json, "tag", TextOrNull(tag));
   json_object_set_new(json, "name", TextOrNull(name));
   json_object_set_new(json, "description", TextOrNull(description));
   json_object_set_new(json, "unit", TextOrNull(unit));
   json_object_set_new(json, "origin", json_string_w(DataExportOriginName(origin)));
   json_object_set_new(json, "dataType", json_string(DataExportDataTypeName(dataType)));
   json_object_set_new(json, "tier", json_string(DataExportTierName(tier)));
   return json;
}
