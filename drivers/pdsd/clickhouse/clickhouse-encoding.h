// The request of one ClickHouse batch: the insert query naming its columns
// and the body in the RowBinaryWithNamesAndTypes format (a column count,
// the names, the types, then the rows; little-endian numbers, texts as an
// unsigned LEB128 length and their UTF-8 bytes).
#pragma once

#include "clickhouse-columns.h"

#include <string>
#include <vector>

void WriteLeb128(std::string *out, uint64_t value);
void WriteText(std::string *out, const std::string &text);

// "INSERT INTO `db`.`table` (`c1`, ...) FORMAT RowBinaryWithNamesAndTypes".
std::string BuildInsertQuery(const std::string &database, const std::string &table, const std::vector<InsertColumn> &columns);

// The names and the types, each as texts: what every body repeats after
// the column count.
std::string BuildHeaderBlock(const std::vector<InsertColumn> &columns);

void EncodeRow(std::string *out, const MetricRecord &record, const std::vector<InsertColumn> &columns,
               const std::vector<DataColumn> &dataColumns);
