// The items a client draws on a target's performance tab: those whose
// chart settings are set and that yield values now, each with the
// template item its own template item came from (for an instance item,
// the one its prototype came from), and the chart settings read from
// their XML for the web interface.
#include "ovcore-datacoll-target.h"

#include "ovcore-datacoll-item.h"

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovsrv-dci-types.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cstring>
#include <cwctype>
#include <memory>

namespace
{
// Enumerates the owner's items and hands those that pass the filter to visit, with their root
// template item. If item 30 was made from prototype 20 on the same owner, and 20 came from
// template item 10, visit gets item 30 and the number 10. When the owner's lookup of the template
// item returns nothing, the number is 0. visit runs under the item list's read lock, so it must
// not try to change that list.
template <typename Visit> void ForEachListed(const DataCollectionOwner &owner, uint32_t userId, Visit &&visit)
{
   // The callback captures nothing and gets one untyped pointer, so owner, user and visitor travel
   // in this struct, which lives on the stack for the length of the enumeration.
   struct Walk
   {
      const DataCollectionOwner *owner;
      uint32_t userId;
      Visit *visit;
   } walk{&owner, userId, &visit};
   owner.enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          auto walk = static_cast<Walk *>(context);
          SharedString settings = item->getPerfTabSettings();
          const wchar_t *text = settings.cstr();
          // Settings made of white space alone count as unset: the scan ends at the terminator and
          // the item is skipped below.
          while (iswspace(*text))
             text++;
          if ((*text == 0) || !item->hasValue() || (item->getStatus() != ITEM_STATUS_ACTIVE) || !item->matchClusterResource() ||
              !item->hasAccess(walk->userId))
             return true;
          // The item list's read lock is held already.
          std::shared_ptr<DCObject> templateItem = walk->owner->getDCObjectById(item->getTemplateItemId(), walk->userId, false);
          (*walk->visit)(*item, (templateItem != nullptr) ? templateItem->getTemplateItemId() : 0);
          return true;
       },
       &walk);
}

// One row of the table that drives the conversion to JSON. A setting of an existing kind needs
// just a new row; a new kind also needs handling in ChartSettingToJson.
struct ChartSetting
{
   const char *key;
   const wchar_t *path;
   enum Kind
   {
      BOOLEAN,
      INTEGER,
      TEXT,
      TEXT_OR_NULL,
      REAL
   } kind;
   // Written as text for all kinds and converted by ChartSettingToJson, so it must be readable as
   // the row's kind. A null pointer is meant for TEXT_OR_NULL; the numeric and boolean cases read
   // the text without a null test.
   const wchar_t *defaultValue;
};

// Key, path in the settings, kind and default, in the order of the JSON form.
const ChartSetting CHART_SETTINGS[] = {
    {"enabled", L"/enabled", ChartSetting::BOOLEAN, L"false"},
    {"type", L"/type", ChartSetting::INTEGER, L"1"},
    {"title", L"/title", ChartSetting::TEXT, L""},
    {"name", L"/name", ChartSetting::TEXT, L""},
    {"groupName", L"/groupName", ChartSetting::TEXT_OR_NULL, nullptr},
    {"order", L"/order", ChartSetting::INTEGER, L"100"},
    {"color", L"/color", ChartSetting::TEXT, L"0x00C000"},
    {"automaticColor", L"/automaticColor", ChartSetting::BOOLEAN, L"true"},
    {"autoScale", L"/autoScale", ChartSetting::BOOLEAN, L"true"},
    {"minYScaleValue", L"/minYScaleValue", ChartSetting::REAL, L"0"},
    {"maxYScaleValue", L"/maxYScaleValue", ChartSetting::REAL, L"100"},
    {"logScaleEnabled", L"/logScaleEnabled", ChartSetting::BOOLEAN, L"false"},
    {"stacked", L"/stacked", ChartSetting::BOOLEAN, L"false"},
    {"showLegendAlways", L"/showLegendAlways", ChartSetting::BOOLEAN, L"false"},
    {"extendedLegend", L"/extendedLegend", ChartSetting::BOOLEAN, L"true"},
    {"useMultipliers", L"/useMultipliers", ChartSetting::BOOLEAN, L"true"},
    {"showThresholds", L"/showThresholds", ChartSetting::BOOLEAN, L"false"},
    {"timeRange", L"/timeRange", ChartSetting::INTEGER, L"1"},
    {"timeUnits", L"/timeUnits", ChartSetting::INTEGER, L"1"},
    {"yAxisLabel", L"/yAxisLabel", ChartSetting::TEXT, L""},
    {"invertedValues", L"/invertedValues", ChartSetting::BOOLEAN, L"false"},
    {"translucent", L"/translucent", ChartSetting::BOOLEAN, L"true"},
    {"modifyYBase", L"/modifyYBase", ChartSetting::BOOLEAN, L"false"},
    {"parentDciId", L"/parentDciId", ChartSetting::INTEGER, L"0"},
};

json_t *ChartSettingToJson(const Config &config, const ChartSetting &setting)
{
   switch (setting.kind)
   {
   case ChartSetting::BOOLEAN:
      return json_boolean(config.getValueAsBoolean(setting.path, wcscmp(setting.defaultValue, L"true") == 0));
   case ChartSetting::INTEGER:
      return json_integer(config.getValueAsInt(setting.path, wcstol(setting.defaultValue, nullptr, 10)));
   case ChartSetting::REAL:
      // The default replaces an absent value, not a malformed one: text with no leading number,
      // such as "auto", becomes 0 even where the default is 100.
      return json_real(wcstod(config.getValue(setting.path, setting.defaultValue), nullptr));
   // Both text kinds end here; they differ in the default alone, which for TEXT_OR_NULL is a null
   // pointer passed on to json_string_w.
   default:
      return json_string_w(config.getValue(setting.path, setting.defaultValue));
   }
}

// Settings that are no XML give an empty object.
json_t *ChartConfigToJson(const SharedString &settings)
{
   json_t *chart = json_object();
   char *xml = UTF8StringFromWideString(settings.cstr());
   Config config;
   if (config.loadXmlConfigFromMemory(xml, strlen(xml), nullptr, "config", false))
   {
      for (const ChartSetting &setting : CHART_SETTINGS)
         json_object_set_new(chart, setting.key, ChartSettingToJson(config, setting));
   }
   // The converted text belongs to this function and is freed whether or not it could be parsed.
   MemFree(xml);
   return chart;
}

// Table items have no data type of one value.
const wchar_t *DataTypeName(const DCObject &item)
{
   // The cast to DCItem is valid for DCO_TYPE_ITEM alone, so the type is tested first. Codes
   // absent from the name table are shown as int32.
   int dataType = (item.getType() == DCO_TYPE_ITEM) ? static_cast<const DCItem &>(item).getDataType() : DCI_DATA_TYPE_NULL;
   return CodeToText(dataType, g_dciDataTypeNames, L"int32");
}
} // namespace

// Listed items take consecutive blocks of field identifiers: item n, counted from 0, starts at
// VID_LIST_BASE + n * DCObject::LAST_VALUE_RECORD_SIZE. The chart settings go out as they are
// stored, without being parsed.
void DataCollectionTarget::getPerfTabDCIList(OVCPMessage *msg, uint32_t userId)
{
   uint32_t fieldId = VID_LIST_BASE;
   uint32_t count = 0;
   ForEachListed(*this, userId,
                 [&](const DCObject &item, uint32_t rootTemplateItemId)
                 {
                    msg->setField(fieldId, item.getId());
                    msg->setField(fieldId + 1, item.getDescription().cstr());
                    // A constant is enough, because ForEachListed passes on active items alone.
                    msg->setField(fieldId + 2, static_cast<int16_t>(ITEM_STATUS_ACTIVE));
                    msg->setField(fieldId + 3, item.getPerfTabSettings().cstr());
                    msg->setField(fieldId + 4, static_cast<int16_t>(item.getType()));
                    msg->setField(fieldId + 5, item.getTemplateItemId());
                    msg->setField(fieldId + 6, item.getInstanceDiscoveryData().cstr());
                    msg->setField(fieldId + 7, item.getInstanceName().cstr());
                    msg->setField(fieldId + 8, rootTemplateItemId);
                    // Fields added above must use offsets below the record size, or the next
                    // item's block would overwrite them.
                    fieldId += DCObject::LAST_VALUE_RECORD_SIZE;
                    count++;
                 });
   msg->setField(VID_NUM_ITEMS, count);
}

// Appends to the caller's array and leaves it unchanged when nothing is listed. Unlike the message
// form it gives the item's name and data type, and the chart settings in parsed form.
void DataCollectionTarget::getPerfTabDCIList(json_t *array, uint32_t userId)
{
   ForEachListed(*this, userId,
                 [&](const DCObject &item, uint32_t rootTemplateItemId)
                 {
                    json_t *entry = json_object();
                    // The _new calls take over the reference to the value they are given, so no
                    // value needs to be released here.
                    json_object_set_new(entry, "id", json_integer(item.getId()));
                    json_object_set_new(entry, "name", json_string_w(item.getName().cstr()));
                    json_object_set_new(entry, "description", json_string_w(item.getDescription().cstr()));
                    json_object_set_new(entry, "instance", json_string_w(item.getInstanceDiscoveryData().cstr()));
                    json_object_set_new(entry, "instanceName", json_string_w(item.getInstanceName().cstr()));
                    json_object_set_new(entry, "dataType", json_string_w(DataTypeName(item)));
                    json_object_set_new(entry, "templateDciId", json_integer(item.getTemplateItemId()));
                    json_object_set_new(entry, "rootTemplateDciId", json_integer(rootTemplateItemId));
                    json_object_set_new(entry, "chartConfig", ChartConfigToJson(item.getPerfTabSettings()));
                    json_array_append_new(array, entry);
                 });
}
