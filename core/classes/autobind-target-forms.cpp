// The filters and flags as clients, the web API, exports and imports see
// them.
#include "ovcore-classes-autobind.h"

#include "ovcore-events-script-references.h"
#include "ovcore-objects-netobj.h"

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovunicode.h>

#include <memory>

static const char *const s_exportMembers[AUTOBIND_FILTER_COUNT] = {"filter", "filter2"};
static const wchar_t *const s_importEntries[AUTOBIND_FILTER_COUNT] = {L"filter", L"filter2"};

void AutoBindTarget::modifyFromMessage(const OVCPMessage &msg)
{
   if (msg.isFieldExist(VID_AUTOBIND_FLAGS))
      setAutoBindFlags(msg.getFieldAsUInt32(VID_AUTOBIND_FLAGS));
   static const uint32_t filterFields[AUTOBIND_FILTER_COUNT] = {VID_AUTOBIND_FILTER, VID_AUTOBIND_FILTER_2};
   for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
   {
      if (!msg.isFieldExist(filterFields[i]))
         continue;
      std::unique_ptr<wchar_t, decltype(&MemFree)> source(msg.getFieldAsString(filterFields[i]), &MemFree);
      setAutoBindFilter(i, source.get());
   }
}

void AutoBindTarget::fillMessage(OVCPMessage *msg) const
{
   LockGuard guard(m_lock);
   msg->setField(VID_AUTOBIND_FLAGS, m_flags.load());
   msg->setField(VID_AUTOBIND_FILTER, (m_filters[0].source != nullptr) ? m_filters[0].source->cstr() : L"");
   msg->setField(VID_AUTOBIND_FILTER_2, (m_filters[1].source != nullptr) ? m_filters[1].source->cstr() : L"");
}

static bool IsAbsentOrBoolean(json_t *value)
{
   return (value == nullptr) || json_is_boolean(value);
}

// Whether every element that will be read can be applied, so that a refused
// request leaves the filters as they were.
static bool IsValidFilterList(json_t *filters)
{
   size_t count = std::min<size_t>(json_array_size(filters), AUTOBIND_FILTER_COUNT);
   for (size_t i = 0; i < count; i++)
   {
      json_t *element = json_array_get(filters, i);
      if (!json_is_object(element))
         return false;
      json_t *source = json_object_get(element, "source");
      if ((source != nullptr) && !json_is_string(source) && !json_is_null(source))
         return false;
      if (!IsAbsentOrBoolean(json_object_get(element, "autoBind")) || !IsAbsentOrBoolean(json_object_get(element, "autoUnbind")))
         return false;
   }
   return true;
}

uint32_t AutoBindTarget::modifyFromJSON(json_t *data)
{
   if (!json_is_object(data))
      return RCC_INVALID_ARGUMENT;
   json_t *filters = json_object_get(data, "autoBindFilters");
   if (filters == nullptr)
      return RCC_SUCCESS;
   if (!json_is_array(filters) || !IsValidFilterList(filters))
      return RCC_INVALID_ARGUMENT;

   size_t count = std::min<size_t>(json_array_size(filters), AUTOBIND_FILTER_COUNT);
   for (size_t i = 0; i < count; i++)
   {
      int index = static_cast<int>(i);
      json_t *element = json_array_get(filters, i);
      json_t *source = json_object_get(element, "source");
      if (source != nullptr)
         setAutoBindFilter(index, json_is_string(source) ? String(json_string_value(source)).cstr() : nullptr);
      json_t *bind = json_object_get(element, "autoBind");
      json_t *unbind = json_object_get(element, "autoUnbind");
      if ((bind == nullptr) && (unbind == nullptr))
         continue;
      setAutoBindMode(index, (bind != nullptr) ? json_is_true(bind) : isAutoBindEnabled(index),
                      (unbind != nullptr) ? json_is_true(unbind) : isAutoUnbindEnabled(index));
   }
   return RCC_SUCCESS;
}

static json_t *FilterToJson(const String *source, bool bind, bool unbind)
{
   json_t *filter = json_object();
   json_object_set_new(filter, "source", (source != nullptr) ? json_string_w(source->cstr()) : json_null());
   json_object_set_new(filter, "autoBind", json_boolean(bind));
   json_object_set_new(filter, "autoUnbind", json_boolean(unbind));
   return filter;
}

void AutoBindTarget::toJson(json_t *json) const
{
   json_t *filters = json_array();
   for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
   {
      std::unique_ptr<String> source = getAutoBindFilterSource(i);
      json_array_append_new(filters, FilterToJson(source.get(), isAutoBindEnabled(i), isAutoUnbindEnabled(i)));
   }
   json_object_set_new(json, "autoBindFilters", filters);
}

json_t *AutoBindTarget::createExportRecord() const
{
   json_t *record = json_object();
   for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
   {
      std::unique_ptr<String> source = getAutoBindFilterSource(i);
      if ((source != nullptr) && !source->isEmpty())
         json_object_set_new(record, s_exportMembers[i], FilterToJson(source.get(), isAutoBindEnabled(i), isAutoUnbindEnabled(i)));
   }
   return record;
}

void AutoBindTarget::setAutoBindFilterFromImport(int filterIndex, const wchar_t *source, bool bind, bool unbind)
{
   setAutoBindFilter(filterIndex, source);
   setAutoBindMode(filterIndex, bind, unbind);
}

void AutoBindTarget::updateFromImport(const ConfigEntry &entry, bool defaultAutoBind, bool currentSyntax)
{
   for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
   {
      const ConfigEntry *filter = entry.findEntry(s_importEntries[i]);
      if (filter == nullptr)
      {
         setAutoBindFilterFromImport(i, nullptr, false, false);
         continue;
      }
      const wchar_t *source = (filter->getValueCount() > 0) ? filter->getValue(filter->getValueCount() - 1) : nullptr;
      std::unique_ptr<wchar_t, decltype(&MemFree)> converted(nullptr, &MemFree);
      if ((source != nullptr) && !currentSyntax)
      {
         std::unique_ptr<char, decltype(&MemFree)> utf8(OVSLConvertToV5(source), &MemFree);
         converted.reset(WideStringFromUTF8String(utf8.get()));
         source = converted.get();
      }
      setAutoBindFilterFromImport(i, source, filter->getAttributeAsBoolean(L"autoBind", defaultAutoBind),
                                  filter->getAttributeAsBoolean(L"autoUnbind", false));
   }
}

void AutoBindTarget::updateFromImport(json_t *data)
{
   json_t *autoBind = json_object_get(data, "autoBind");
   if (!json_is_object(autoBind))
      return;
   for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
   {
      json_t *filter = json_object_get(autoBind, s_exportMembers[i]);
      if (!json_is_object(filter))
      {
         setAutoBindFilterFromImport(i, nullptr, false, false);
         continue;
      }
      json_t *source = json_object_get(filter, "source");
      setAutoBindFilterFromImport(i, json_is_string(source) ? String(json_string_value(source)).cstr() : nullptr,
                                  json_boolean_or(json_object_get(filter, "autoBind"), false),
                                  json_boolean_or(json_object_get(filter, "autoUnbind"), false));
   }
}

void AutoBindTarget::getAutoBindScriptDependencies(StringSet *dependencies) const
{
   LockGuard guard(m_lock);
   for (const Filter &filter : m_filters)
   {
      if (filter.program != nullptr)
         AddProgramImports(filter.program.get(), dependencies);
   }
}
