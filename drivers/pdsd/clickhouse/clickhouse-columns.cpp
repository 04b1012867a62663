// Column names and types of the ClickHouse insert, read from the driver's
// section of the server configuration.
#include "clickhouse-columns.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovpdsd-item-texts.h>
#include <ovtext.h>

#include <cwchar>

#define DEBUG_TAG L"pdsdrv.clickhouse"

namespace
{
const char *const TYPE_NAMES[] = {"Int8", "Int16", "Int32", "Int64", "UInt8", "UInt16", "UInt32", "UInt64", "Float32", "Float64", "String"};
const int STRING_TYPE = 10;

DataColumn ParseDataColumn(const wchar_t *definition)
{
   const wchar_t *separator = wcschr(definition, L':');
   std::wstring name = (separator != nullptr) ? std::wstring(definition, separator - definition) : std::wstring(definition);
   name = name.substr(0, 47);
   if (separator == nullptr)
      return {name, TYPE_NAMES[STRING_TYPE], STRING_TYPE};
   std::string type = StorageUtf8(separator + 1);
   for (int code = 0; code <= STRING_TYPE; code++)
      if (strcasecmp(type.c_str(), TYPE_NAMES[code]) == 0)
         return {name, TYPE_NAMES[code], code};
   ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Invalid data type \"%hs\" for data column \"%ls\", will use \"String\" instead",
                   type.c_str(), name.c_str());
   return {name, TYPE_NAMES[STRING_TYPE], STRING_TYPE};
}
} // namespace

std::vector<DataColumn> ReadDataColumns(const Config &config)
{
   std::vector<DataColumn> columns;
   ConfigEntry *entry = config.getEntry(L"/ClickHouse/Column.AdditionalData");
   if (entry == nullptr)
      return columns;
   for (int i = entry->getValueCount() - 1; i >= 0; i--)
   {
      if (columns.size() == CLICKHOUSE_MAX_DATA_COLUMNS)
      {
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Only %d data columns are supported, further definitions ignored",
                         CLICKHOUSE_MAX_DATA_COLUMNS);
         break;
      }
      columns.push_back(ParseDataColumn(entry->getValue(i)));
   }
   return columns;
}

std::vector<InsertColumn> ReadInsertColumns(const Config &config, const std::vector<DataColumn> &dataColumns)
{
   struct Fixed
   {
      const wchar_t *key;
      const wchar_t *defaultName;
      const char *type;
      uint32_t flag;
   } fixed[] = {
       {L"/ClickHouse/Column.Timestamp", L"timestamp", "DateTime", 0},
       {L"/ClickHouse/Column.Host", L"host", "String", 0},
       {L"/ClickHouse/Column.Name", L"name", "String", 0},
       {L"/ClickHouse/Column.IntValue", L"ivalue", "Int64", CH_COLUMN_IVALUE},
       {L"/ClickHouse/Column.FloatValue", L"fvalue", "Float64", CH_COLUMN_FVALUE},
       {L"/ClickHouse/Column.Instance", L"instance", "String", CH_COLUMN_INSTANCE},
       {L"/ClickHouse/Column.DataType", L"data_type", "String", CH_COLUMN_DATA_TYPE},
       {L"/ClickHouse/Column.DataSource", L"data_source", "String", CH_COLUMN_DATA_SOURCE},
       {L"/ClickHouse/Column.DeltaType", L"delta_type", "String", CH_COLUMN_DELTA_TYPE},
       {L"/ClickHouse/Column.Tags", L"tags", "Map(String, String)", CH_COLUMN_TAGS},
   };
   std::vector<InsertColumn> columns;
   for (const Fixed &f : fixed)
   {
      const wchar_t *name = config.getValue(f.key, f.defaultName);
      if ((f.flag != 0) && (ov_wcsicmp(name, L"none") == 0))
         continue;
      columns.push_back({StorageUtf8(name), f.type, f.flag, -1});
   }
   for (size_t i = 0; i < dataColumns.size(); i++)
      columns.push_back({StorageUtf8(dataColumns[i].name.c_str()), dataColumns[i].typeName, 0, static_cast<int>(i)});
   return columns;
}
