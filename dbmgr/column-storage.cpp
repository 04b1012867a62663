// How a column stores its values, read from the database's catalogue, so
// that copies write numbers, texts and binary data as literals the
// destination accepts: an empty number is NULL there, not '', and binary
// data travels as bytes, never through text.
#include "transfer.h"

ColumnStorage GetColumnStorage(const StringMap &columnTypes, const wchar_t *column)
{
   const wchar_t *known = columnTypes.get(column);
   if (known == nullptr)
      return ColumnStorage::Text;
   String type = String(known).toLowercase();
   if (type.contains(L"blob") || type.contains(L"bytea") || type.contains(L"binary"))
      return ColumnStorage::Binary;
   if (type.isEmpty() || type.contains(L"char") || type.contains(L"text") || type.contains(L"clob") || type.contains(L"uuid"))
      return ColumnStorage::Text;
   return ColumnStorage::Number;
}

String BinaryLiteral(int syntax, db_unbuffered_result_t *rows, int column)
{
   ssize_t size = DBGetFieldBinary(rows, column, nullptr, 0);
   if (size < 0)
      return String();
   std::vector<uint8_t> bytes(static_cast<size_t>(size));
   if (size > 0)
      DBGetFieldBinary(rows, column, bytes.data(), bytes.size());
   StringBuffer literal;
   literal.append((syntax == DB_SYNTAX_PGSQL || syntax == DB_SYNTAX_TSDB) ? L"'\\x" : L"X'");
   static const wchar_t digits[] = L"0123456789abcdef";
   for (uint8_t b : bytes)
   {
      literal.append(digits[b >> 4]);
      literal.append(digits[b & 0x0F]);
   }
   literal.append(L"'");
   return literal;
}

bool ReadTableColumns(db_handle_t *hdb, const wchar_t *table, StringList *columns)
{
   db_result_t *shape = DBSelect(hdb, String::format(L"SELECT * FROM %ls WHERE 1=0", table));
   if (shape == nullptr)
      return false;
   for (int i = 0; i < DBGetNumColumns(shape); i++)
   {
      wchar_t name[256];
      DBGetColumnName(shape, i, name, 256);
      columns->add(name);
   }
   DBFreeResult(shape);
   return true;
}
