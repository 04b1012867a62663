// The request of one ClickHouse batch: the insert query naming its table
// and the body in the RowBinaryWithNamesAndTypes format (a column count,
// the names, the types, then the rows; little-endian numbers, texts as an
// unsigned LEB128 length and their UTF-8 bytes).
#pragma once

#include "clickhouse-columns.h"

#include <string>
#include <vector>

void WriteLeb128(std::string *out, uint64_t value);
void WriteText(std::string *out, const std::string &text);

// A database or table name that may stand in the query: not empty, no
// backtick, no control character.
bool IsSafeIdentifier(const std::string &name);

// The name as it stands in a query: bare when it is a plain identifier
// (letters, digits, underscores, not led by a digit), else between backticks.
std::string QuotedName(const std::string &name);

// "INSERT INTO db.table FORMAT RowBinaryWithNamesAndTypes": the server takes
// the columns by the names the body carries.
std::string BuildInsertQuery(const std::string &database, const std::string &table);

// The names and the types, each as texts: what every body repeats after
// the column count.
std::string BuildHeaderBlock(const std::vector<InsertColumn> &columns);

void EncodeRow(std::string *out, const MetricRecord &record, const std::vector<InsertColumn> &columns,
               const std::vector<DataColumn> &dataColumns);
