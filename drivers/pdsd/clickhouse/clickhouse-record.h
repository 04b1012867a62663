// One row of the ClickHouse driver on its way from a value thread to a
// sender, and the extra columns of the target table a row may fill.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The record holds values for at most this many data columns.
#define CLICKHOUSE_MAX_DATA_COLUMNS 16

struct DataColumn
{
   std::wstring name; // at most 47 characters
   const char *typeName;
   int typeCode; // 0..10 in the order of the type names
};

struct MetricRecord
{
   int64_t timestamp = 0; // milliseconds
   std::string host;
   std::string name;
   std::string value;
   std::string instance;
   const char *dataSource = "";
   const char *dataType = "";
   const char *deltaType = "";
   std::vector<std::pair<std::string, std::string>> tags;
   std::vector<std::string> columnValues; // one per data column
};
