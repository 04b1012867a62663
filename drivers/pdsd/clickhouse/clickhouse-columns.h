// The columns a ClickHouse body names: the fixed ones, which a
// configuration may rename or leave out, and the data columns of
// "/ClickHouse/Column.AdditionalData".
#pragma once

#include "clickhouse-record.h"

#include <string>
#include <vector>

class Config;

// Optional columns, by the flag a sender notes for each present one.
#define CH_COLUMN_IVALUE 0x01
#define CH_COLUMN_FVALUE 0x02
#define CH_COLUMN_INSTANCE 0x04
#define CH_COLUMN_DATA_SOURCE 0x08
#define CH_COLUMN_DATA_TYPE 0x10
#define CH_COLUMN_DELTA_TYPE 0x20
#define CH_COLUMN_TAGS 0x40

struct InsertColumn
{
   std::string name; // UTF-8
   const char *typeName;
   uint32_t flag;  // 0 for the three fixed columns
   int dataColumn; // index into the data columns, or -1
};

// The data columns in request order (the reverse of the values' order).
std::vector<DataColumn> ReadDataColumns(const Config &config);

// The columns of every row, in header order; the optional ones whose name
// is "none" in any case are left out.
std::vector<InsertColumn> ReadInsertColumns(const Config &config, const std::vector<DataColumn> &dataColumns);
