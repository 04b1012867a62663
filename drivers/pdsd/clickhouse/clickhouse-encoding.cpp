// Encoding of ClickHouse rows: every column of a record in its binary form,
// numbers parsed from the texts with automatic base, stopping at the first
// character that is not part of the number and saturating at the range's
// ends.
#include "clickhouse-encoding.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
bool IsAsciiDigit(char c)
{
   return (c >= '0') && (c <= '9');
}

template <typename T> void WriteLittleEndian(std::string *out, T value, size_t bytes = sizeof(T))
{
   char raw[sizeof(T)];
   memcpy(raw, &value, sizeof(T));
   out->append(raw, bytes); // x86-64 and ARM64 servers are little-endian
}

int32_t ParseInt32(const char *text)
{
   long long value = strtoll(text, nullptr, 0);
   return static_cast<int32_t>((value > INT32_MAX) ? INT32_MAX : ((value < INT32_MIN) ? INT32_MIN : value));
}

uint32_t ParseUInt32(const char *text)
{
   unsigned long long value = strtoull(text, nullptr, 0);
   return static_cast<uint32_t>((value > UINT32_MAX) ? UINT32_MAX : value);
}

void EncodeDataColumn(std::string *out, const std::string &value, int typeCode)
{
   const char *text = value.c_str();
   switch (typeCode)
   {
   case 0:
   case 1:
   case 2:
      WriteLittleEndian(out, ParseInt32(text), size_t(1) << typeCode);
      break;
   case 3:
      WriteLittleEndian(out, static_cast<int64_t>(strtoll(text, nullptr, 0)));
      break;
   case 4:
   case 5:
   case 6:
      WriteLittleEndian(out, ParseUInt32(text), size_t(1) << (typeCode - 4));
      break;
   case 7:
      WriteLittleEndian(out, static_cast<uint64_t>(strtoull(text, nullptr, 0)));
      break;
   case 8:
      WriteLittleEndian(out, strtof(text, nullptr));
      break;
   case 9:
      WriteLittleEndian(out, strtod(text, nullptr));
      break;
   default:
      WriteText(out, value);
      break;
   }
}

void EncodeTags(std::string *out, const MetricRecord &record)
{
   WriteLeb128(out, record.tags.size());
   for (const auto &tag : record.tags)
   {
      WriteText(out, tag.first);
      WriteText(out, tag.second);
   }
}

void EncodeFixedColumn(std::string *out, const MetricRecord &record, const InsertColumn &column, size_t position)
{
   switch (column.flag)
   {
   case CH_COLUMN_IVALUE:
      WriteLittleEndian(out, static_cast<int64_t>(strtoll(record.value.c_str(), nullptr, 0)));
      break;
   case CH_COLUMN_FVALUE:
      WriteLittleEndian(out, strtod(record.value.c_str(), nullptr));
      break;
   case CH_COLUMN_INSTANCE:
      WriteText(out, record.instance);
      break;
   case CH_COLUMN_DATA_SOURCE:
      WriteText(out, record.dataSource);
      break;
   case CH_COLUMN_DATA_TYPE:
      WriteText(out, record.dataType);
      break;
   case CH_COLUMN_DELTA_TYPE:
      WriteText(out, record.deltaType);
      break;
   case CH_COLUMN_TAGS:
      EncodeTags(out, record);
      break;
   default: // the three columns every row has, in their order
      if (position == 0)
         WriteLittleEndian(out, static_cast<uint32_t>(record.timestamp / 1000));
      else
         WriteText(out, (position == 1) ? record.host : record.name);
      break;
   }
}
} // namespace

void WriteLeb128(std::string *out, uint64_t value)
{
   do
   {
      uint8_t byte = value & 0x7F;
      value >>= 7;
      out->push_back(static_cast<char>((value != 0) ? (byte | 0x80) : byte));
   } while (value != 0);
}

void WriteText(std::string *out, const std::string &text)
{
   WriteLeb128(out, text.size());
   out->append(text);
}

bool IsSafeIdentifier(const std::string &name)
{
   if (name.empty())
      return false;
   for (unsigned char c : name)
      if ((c == '`') || (c < 0x20) || (c == 0x7F))
         return false;
   return true;
}

std::string QuotedName(const std::string &name)
{
   bool plain = !name.empty() && !IsAsciiDigit(name[0]);
   for (char c : name)
      plain = plain && (IsAsciiDigit(c) || ((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z')) || (c == '_'));
   if (plain)
      return name;
   std::string quoted = "`";
   for (char c : name)
   {
      // Inside backticks a backslash starts an escape, so it is escaped itself.
      if ((c == '\\') || (c == '`'))
         quoted.push_back('\\');
      quoted.push_back(c);
   }
   return quoted + "`";
}

std::string BuildInsertQuery(const std::string &database, const std::string &table)
{
   return "INSERT INTO " + QuotedName(database) + "." + QuotedName(table) + " FORMAT RowBinaryWithNamesAndTypes";
}

std::string BuildHeaderBlock(const std::vector<InsertColumn> &columns)
{
   std::string names, types;
   names.reserve(8192);
   types.reserve(8192);
   for (const InsertColumn &column : columns)
   {
      WriteText(&names, column.name.substr(0, 255));
      WriteText(&types, column.typeName);
   }
   return names + types;
}

void EncodeRow(std::string *out, const MetricRecord &record, const std::vector<InsertColumn> &columns,
               const std::vector<DataColumn> &dataColumns)
{
   for (size_t i = 0; i < columns.size(); i++)
   {
      const InsertColumn &column = columns[i];
      if (column.dataColumn >= 0)
         EncodeDataColumn(out, record.columnValues[column.dataColumn], dataColumns[column.dataColumn].typeCode);
      else
         EncodeFixedColumn(out, record, column, i);
   }
}
