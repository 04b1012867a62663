// Reading results. The readers convert the driver's UTF-8 cell text, so
// buffered and unbuffered results convert alike; the number readers take a
// number cell as the driver keeps it where it has it typed, which gives
// what its text would.
#include "dbinternal.h"
#include <ovunicode.h>

#include <charconv>

// Turns the cells of a query result into C++ values, for buffered results (addressed by row and
// column) and unbuffered ones (addressed by column in the row last fetched). A field reader gets
// its cell through Cell or TypedCell, which check the range and then call the driver's table, and
// a converter shared by both kinds of result makes the value. A NULL cell and one out of range
// look the same from there on. The number readers ask for a typed value first and fall back to the
// text. An unbuffered result holds its connection's mutex until DBFreeResult, so it has to be
// freed before others can use the connection.
static wchar_t *CellToWide(const char *cell, wchar_t *buffer, size_t size)
{
   if (buffer == nullptr)
      return WideStringFromUTF8String(cell);
   // Not even the terminator fits in a buffer of size zero, so it is left untouched.
   if (size == 0)
      return buffer;
   // In a caller's buffer NULL becomes an empty string, so telling it from empty text takes
   // DBIsNull.
   if (cell == nullptr)
      *buffer = 0;
   else
      utf8_to_wchar(cell, -1, buffer, size);
   return buffer;
}

// Cuts at a character boundary so a truncated value stays valid UTF-8.
static char *CellToUTF8(const char *cell, char *buffer, size_t size)
{
   // Without a buffer the caller gets a copy of its own, and here NULL stays distinct from empty
   // text because it gives nullptr.
   if (buffer == nullptr)
      return (cell != nullptr) ? MemCopyStringA(cell) : nullptr;
   if (size == 0)
      return buffer;
   if (cell == nullptr)
   {
      *buffer = 0;
      return buffer;
   }
   size_t length = strlen(cell);
   // The comparison includes equality because the terminator needs a byte: with size 5, a cell of
   // 4 bytes fits and one of 5 is cut to 4.
   if (length >= size)
   {
      length = size - 1;
      // cell[length] is the first byte dropped. If it is a continuation byte (binary 10xxxxxx) the
      // cut would split a character, so it moves back to that character's first byte. For "aé" (61
      // C3 A9) and size 3, length starts at 2, meets A9, drops to 1, stops at C3 and leaves "a".
      while (length > 0 && (static_cast<unsigned char>(cell[length]) & 0xC0) == 0x80)
         length--;
   }
   memcpy(buffer, cell, length);
   buffer[length] = 0;
   return buffer;
}

// from_chars reads a plain number several times faster than strtoll and
// strtod (which takes its slow path on the 17 digits a REAL cell is written
// with); a cell it does not read whole (blanks, a sign of "+", trailing
// text, hexadecimal, out of range) goes to the C reader, so every cell
// gives the value it always gave.
template <typename Number, typename CReader> static Number CellToNumber(const char *cell, CReader readWithC)
{
   if (cell == nullptr)
      return 0;
   const char *end = cell + strlen(cell);
   Number value;
   std::from_chars_result parsed = std::from_chars(cell, end, value);
   // value has no content until from_chars succeeds, so it is read only then. "42" is taken
   // directly; "12abc" stops after two characters and strtoll gives 12; "9223372036854775808" is
   // out of range and strtoll clamps it to 9223372036854775807.
   return (parsed.ec == std::errc() && parsed.ptr == end) ? value : readWithC(cell);
}

static int64_t CellToInt64(const char *cell)
{
   return CellToNumber<int64_t>(cell, [](const char *text) { return strtoll(text, nullptr, 10); });
}

// Signed storage of unsigned values (PostgreSQL has no unsigned types)
// reads back as the same bits.
static uint64_t CellToUInt64Signed(const char *cell)
{
   // "-1" goes through the signed reader and the cast gives 18446744073709551615. Text without a
   // minus needs strtoull, because the signed reader would clamp everything above
   // 9223372036854775807.
   if (cell != nullptr && *cell == '-')
      return static_cast<uint64_t>(CellToInt64(cell));
   return (cell != nullptr) ? strtoull(cell, nullptr, 10) : 0;
}

static double CellToDouble(const char *cell)
{
   return CellToNumber<double>(cell, [](const char *text) { return strtod(text, nullptr); });
}

static uuid CellToGUID(const char *cell)
{
   return (cell != nullptr) ? uuid::parseA(cell) : uuid::NULL_UUID;
}

static InetAddress CellToInetAddress(const char *cell)
{
   return (cell != nullptr) ? InetAddress::parse(cell) : InetAddress::INVALID;
}

static MacAddress CellToMacAddress(const char *cell)
{
   return (cell != nullptr) ? MacAddress::parse(cell) : MacAddress::NONE;
}

static bool ColumnNameToWide(const char *name, wchar_t *buffer, size_t size)
{
   // On false the buffer has not been written, so the caller must not read it.
   if (name == nullptr)
      return false;
   utf8_to_wchar(name, -1, buffer, size);
   return true;
}

static bool InRange(db_result_t *result, int row, int column)
{
   const DBDRV_CALL_TABLE *calls = result->calls;
   // The result must not be null here, unlike in DBGetNumRows. An empty result has no valid row,
   // so reading row 0 of it gives NULL instead of reaching the driver.
   return row >= 0 && column >= 0 && row < calls->getNumRows(result->result) && column < calls->getNumColumns(result->result);
}

static const char *Cell(db_result_t *result, int row, int column)
{
   return InRange(result, row, column) ? result->calls->getField(result->result, row, column) : nullptr;
}

// A number cell of the driver's own type; a cell out of range is NULL.
struct NumberCell
{
   // Text is the starting kind, so a driver without a typed reader leaves it in place and the
   // value is read from the cell's text.
   int kind = DBDRV_CELL_TEXT;
   // The kind says which of the two numbers counts; the readers below look at no other.
   int64_t integer = 0;
   double real = 0;
};

static NumberCell TypedCell(db_result_t *result, int row, int column)
{
   NumberCell cell;
   // The range check comes before the driver call, and getFieldNumber is an optional entry of the
   // call table that has to be tested before use.
   if (!InRange(result, row, column))
      cell.kind = DBDRV_CELL_NULL;
   else if (result->calls->getFieldNumber != nullptr)
      cell.kind = result->calls->getFieldNumber(result->result, row, column, &cell.integer, &cell.real);
   return cell;
}

// A REAL cell read as an integer goes through its text, as strtoll reads
// the forms with an exponent differently from a cast.
template <typename Integer, typename ReadText>
static Integer IntegerOf(const NumberCell &cell, ReadText readText, Integer (*fromText)(const char *))
{
   // readText is a callable, so the text is requested from the driver only in the default case and
   // an integer cell costs no conversion to text and back.
   switch (cell.kind)
   {
   case DBDRV_CELL_NULL:
      return 0;
   case DBDRV_CELL_INTEGER:
      // For an unsigned Integer the cast keeps the bits: a stored -1 becomes 18446744073709551615,
      // the same as CellToUInt64Signed makes of "-1".
      return static_cast<Integer>(cell.integer);
   // Real and text cells both land here. A cell written as 1.5e3 gives 1, since the integer reader
   // stops at the point, where a cast would give 1500.
   default:
      return fromText(readText());
   }
}

// An integer converts to the double nearest to it, as its text does.
template <typename ReadText> static double DoubleOf(const NumberCell &cell, ReadText readText)
{
   switch (cell.kind)
   {
   case DBDRV_CELL_NULL:
      return 0;
   case DBDRV_CELL_INTEGER:
      return static_cast<double>(cell.integer);
   case DBDRV_CELL_REAL:
      return cell.real;
   default:
      return CellToDouble(readText());
   }
}

int DBGetNumRows(db_result_t *result)
{
   return (result != nullptr) ? result->calls->getNumRows(result->result) : 0;
}

int DBGetNumColumns(db_result_t *result)
{
   return (result != nullptr) ? result->calls->getNumColumns(result->result) : 0;
}

bool DBGetColumnName(db_result_t *result, int column, wchar_t *buffer, size_t size)
{
   // DBGetNumColumns gives 0 for a null result, so this test also keeps the next line from
   // dereferencing one.
   if (column < 0 || column >= DBGetNumColumns(result))
      return false;
   return ColumnNameToWide(result->calls->getColumnName(result->result, column), buffer, size);
}

bool DBIsNull(db_result_t *result, int row, int column)
{
   // True for a cell out of range as well, so it cannot be used to find out whether a row exists.
   return Cell(result, row, column) == nullptr;
}

wchar_t *DBGetField(db_result_t *result, int row, int column, wchar_t *buffer, size_t size)
{
   return CellToWide(Cell(result, row, column), buffer, size);
}

char *DBGetFieldA(db_result_t *result, int row, int column, char *buffer, size_t size)
{
   // The text is UTF-8 here too, with no conversion to a local code page.
   return CellToUTF8(Cell(result, row, column), buffer, size);
}

char *DBGetFieldUTF8(db_result_t *result, int row, int column, char *buffer, size_t size)
{
   return CellToUTF8(Cell(result, row, column), buffer, size);
}

const char *DBGetFieldUTF8View(db_result_t *result, int row, int column)
{
   // No copy is made: the pointer is the driver's, so the caller must not free it or use it after
   // DBFreeResult.
   return Cell(result, row, column);
}

String DBGetFieldAsString(db_result_t *result, int row, int column)
{
   const char *cell = Cell(result, row, column);
   return (cell != nullptr) ? String(cell) : String();
}

SharedString DBGetFieldAsSharedString(db_result_t *result, int row, int column)
{
   const char *cell = Cell(result, row, column);
   return (cell != nullptr) ? SharedString(String(cell)) : SharedString();
}

static int64_t IntegerCell(db_result_t *result, int row, int column)
{
   return IntegerOf(
       TypedCell(result, row, column), [&] { return Cell(result, row, column); }, CellToInt64);
}

int32_t DBGetFieldInt32(db_result_t *result, int row, int column)
{
   // The value is read with 64 bits and then cut to its low 32, not clamped: 4294967295 gives -1
   // and 5000000000 gives 705032704.
   return static_cast<int32_t>(IntegerCell(result, row, column));
}

uint32_t DBGetFieldUInt32(db_result_t *result, int row, int column)
{
   // Signed storage of unsigned values (PostgreSQL has no unsigned types) reads back as the same bits.
   return static_cast<uint32_t>(IntegerCell(result, row, column));
}

int64_t DBGetFieldInt64(db_result_t *result, int row, int column)
{
   return IntegerCell(result, row, column);
}

uint64_t DBGetFieldUInt64(db_result_t *result, int row, int column)
{
   // Differs from the signed reader in its text converter, which is what lets text above the
   // signed 64-bit range through.
   return IntegerOf(
       TypedCell(result, row, column), [&] { return Cell(result, row, column); }, CellToUInt64Signed);
}

double DBGetFieldDouble(db_result_t *result, int row, int column)
{
   return DoubleOf(TypedCell(result, row, column), [&] { return Cell(result, row, column); });
}

ssize_t DBGetFieldBinary(db_result_t *result, int row, int column, void *buffer, size_t size)
{
   // -1 sets NULL apart from a value of zero length, and the check keeps a cell out of range away
   // from getBinary.
   if (Cell(result, row, column) == nullptr)
      return -1;
   return result->calls->getBinary(result->result, row, column, buffer, size);
}

uuid DBGetFieldGUID(db_result_t *result, int row, int column)
{
   return CellToGUID(Cell(result, row, column));
}

InetAddress DBGetFieldInetAddr(db_result_t *result, int row, int column)
{
   return CellToInetAddress(Cell(result, row, column));
}

MacAddress DBGetFieldMacAddr(db_result_t *result, int row, int column)
{
   return CellToMacAddress(Cell(result, row, column));
}

void DBFreeResult(db_result_t *result)
{
   if (result == nullptr)
      return;
   // The driver's part goes first, as the wrapper holds the pointers needed to free it.
   result->calls->freeResult(result->result);
   delete result;
}

static const DBDRV_CALL_TABLE *Calls(db_unbuffered_result_t *result)
{
   // The call table is reached through the connection, so the connection must outlive the
   // unbuffered result.
   return result->connection->driver->calls;
}

static const char *Cell(db_unbuffered_result_t *result, int column)
{
   if (column < 0 || column >= DBGetColumnCount(result))
      return nullptr;
   return Calls(result)->getFieldUnbuffered(result->result, column);
}

static NumberCell TypedCell(db_unbuffered_result_t *result, int column)
{
   NumberCell cell;
   const DBDRV_CALL_TABLE *calls = Calls(result);
   if (column < 0 || column >= DBGetColumnCount(result))
      cell.kind = DBDRV_CELL_NULL;
   else if (calls->getFieldNumberUnbuffered != nullptr)
      cell.kind = calls->getFieldNumberUnbuffered(result->result, column, &cell.integer, &cell.real);
   return cell;
}

static int64_t IntegerCell(db_unbuffered_result_t *result, int column)
{
   return IntegerOf(
       TypedCell(result, column), [&] { return Cell(result, column); }, CellToInt64);
}

bool DBFetch(db_unbuffered_result_t *result)
{
   // A null result reads as having no more rows, so a fetch loop over a failed query ends at once.
   return result != nullptr && Calls(result)->fetch(result->result);
}

int DBGetColumnCount(db_unbuffered_result_t *result)
{
   // Needs a non-null result, unlike DBGetNumColumns for buffered ones.
   return Calls(result)->getColumnCountUnbuffered(result->result);
}

bool DBGetColumnName(db_unbuffered_result_t *result, int column, wchar_t *buffer, size_t size)
{
   if (column < 0 || column >= DBGetColumnCount(result))
      return false;
   return ColumnNameToWide(Calls(result)->getColumnNameUnbuffered(result->result, column), buffer, size);
}

bool DBIsNull(db_unbuffered_result_t *result, int column)
{
   return Cell(result, column) == nullptr;
}

wchar_t *DBGetField(db_unbuffered_result_t *result, int column, wchar_t *buffer, size_t size)
{
   return CellToWide(Cell(result, column), buffer, size);
}

char *DBGetFieldA(db_unbuffered_result_t *result, int column, char *buffer, size_t size)
{
   return CellToUTF8(Cell(result, column), buffer, size);
}

char *DBGetFieldUTF8(db_unbuffered_result_t *result, int column, char *buffer, size_t size)
{
   return CellToUTF8(Cell(result, column), buffer, size);
}

int32_t DBGetFieldInt32(db_unbuffered_result_t *result, int column)
{
   return static_cast<int32_t>(IntegerCell(result, column));
}

uint32_t DBGetFieldUInt32(db_unbuffered_result_t *result, int column)
{
   return static_cast<uint32_t>(IntegerCell(result, column));
}

int64_t DBGetFieldInt64(db_unbuffered_result_t *result, int column)
{
   return IntegerCell(result, column);
}

uint64_t DBGetFieldUInt64(db_unbuffered_result_t *result, int column)
{
   return IntegerOf(
       TypedCell(result, column), [&] { return Cell(result, column); }, CellToUInt64Signed);
}

double DBGetFieldDouble(db_unbuffered_result_t *result, int column)
{
   return DoubleOf(TypedCell(result, column), [&] { return Cell(result, column); });
}

ssize_t DBGetFieldBinary(db_unbuffered_result_t *result, int column, void *buffer, size_t size)
{
   if (Cell(result, column) == nullptr)
      return -1;
   return Calls(result)->getBinaryUnbuffered(result->result, column, buffer, size);
}

uuid DBGetFieldGUID(db_unbuffered_result_t *result, int column)
{
   return CellToGUID(Cell(result, column));
}

InetAddress DBGetFieldInetAddr(db_unbuffered_result_t *result, int column)
{
   return CellToInetAddress(Cell(result, column));
}

MacAddress DBGetFieldMacAddr(db_unbuffered_result_t *result, int column)
{
   return CellToMacAddress(Cell(result, column));
}

void DBFreeResult(db_unbuffered_result_t *result)
{
   if (result == nullptr)
      return;
   // The order matters: the driver's result is released while the connection is still locked, and
   // the wrapper is deleted last because the mutex is reached through it.
   Calls(result)->freeUnbufferedResult(result->result);
   result->connection->mutex.unlock();
   delete result;
}
