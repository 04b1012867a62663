// Register values as text by conversion code.
#include "ovagent-modbus.h"

#include <ovmodbus.h>
#include <ovunicode.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>

namespace
{
// Turns a conversion code into a value kind and a register count, reads that many registers and
// writes them as text. Both public functions go through ReadRegisters and differ only in the
// libmodbus calls they pass. Numbers pass through Combine and FormatNumber, while text is
// converted straight from the bytes read.
enum class ValueKind
{
   Signed,
   Unsigned,
   Float,
   Text
};

// Each register holds 16 bits. Number conversions use at most 4, the size of the buffer in
// ReadRegisters, so a wider entry in the table needs a larger buffer there.
struct RegisterConversion
{
   ValueKind kind;
   int registers;
};

struct NamedConversion
{
   const wchar_t *name;
   RegisterConversion conversion;
};

const NamedConversion NUMBER_CONVERSIONS[] = {
   { L"", { ValueKind::Unsigned, 1 } },     { L"uint16", { ValueKind::Unsigned, 1 } }, { L"int16", { ValueKind::Signed, 1 } },
   { L"uint32", { ValueKind::Unsigned, 2 } }, { L"int32", { ValueKind::Signed, 2 } },  { L"uint64", { ValueKind::Unsigned, 4 } },
   { L"int64", { ValueKind::Signed, 4 } },    { L"float", { ValueKind::Float, 2 } },   { L"double", { ValueKind::Float, 4 } },
};

const wchar_t TEXT_PREFIX[] = L"string";

// Codes match whole and case-sensitively: "string10" gives text of 10 registers, while "string",
// "string0" and "string10x" are refused. On false, *conversion is left untouched.
bool ParseConversion(const wchar_t *code, RegisterConversion *conversion)
{
   if (code == nullptr)
      code = L"";
   for (const NamedConversion &named : NUMBER_CONVERSIONS)
   {
      if (wcscmp(code, named.name) == 0)
      {
         *conversion = named.conversion;
         return true;
      }
   }
   size_t prefixLength = wcslen(TEXT_PREFIX);
   // The digit check is needed because wcstol would also accept blanks or a sign, as in "string
   // +5".
   if (wcsncmp(code, TEXT_PREFIX, prefixLength) != 0 || !iswdigit(code[prefixLength]))
      return false;
   wchar_t *end;
   long count = wcstol(code + prefixLength, &end, 10);
   // A count too large for long comes back as LONG_MAX and is refused here too.
   if (*end != 0 || count < 1 || count > MODBUS_MAX_READ_REGISTERS)
      return false;
   *conversion = { ValueKind::Text, static_cast<int>(count) };
   return true;
}

// The registers as one number, the first register highest.
uint64_t Combine(const uint16_t *registers, int count)
{
   uint64_t bits = 0;
   // Registers 0x0001 and 0x0002 give 0x00010002, which is 65538.
   for (int i = 0; i < count; i++)
      bits = (bits << 16) | registers[i];
   return bits;
}

void FormatNumber(const RegisterConversion &conversion, const uint16_t *registers, wchar_t *value, size_t size)
{
   uint64_t bits = Combine(registers, conversion.registers);
   int width = conversion.registers * 16;
   switch (conversion.kind)
   {
      case ValueKind::Signed:
      {
         // Sign-extend from the value's own width.
         uint64_t sign = uint64_t(1) << (width - 1);
         // For int16 0xFFFE, the XOR with 0x8000 gives 0x7FFE, and subtracting 0x8000 gives -2. At
         // 64 bits the sign bit is already in place, so the cast is enough.
         int64_t number = (width == 64) ? static_cast<int64_t>(bits) : static_cast<int64_t>((bits ^ sign) - sign);
         swprintf(value, size, L"%lld", static_cast<long long>(number));
         break;
      }
      case ValueKind::Float:
         if (width == 32)
         {
            uint32_t narrow = static_cast<uint32_t>(bits);
            float number;
            // Copies the bit pattern; a cast would convert the integer's value instead.
            memcpy(&number, &narrow, sizeof(number));
            swprintf(value, size, L"%.7g", static_cast<double>(number));
         }
         else
         {
            double number;
            memcpy(&number, &bits, sizeof(number));
            swprintf(value, size, L"%.15g", number);
         }
         break;
      // Unsigned values land here; ReadRegisters handles Text before this function is called.
      default:
         swprintf(value, size, L"%llu", static_cast<unsigned long long>(bits));
         break;
   }
}

typedef int (*NumberRead)(modbus_t *, int, int, uint16_t *);
typedef int (*TextRead)(modbus_t *, int, int, char *);

int ReadRegisters(NumberRead readNumber, TextRead readText, modbus_t *context, int address, const wchar_t *code, wchar_t *value, size_t size)
{
   RegisterConversion conversion;
   if (!ParseConversion(code, &conversion))
   {
      errno = EINVAL;
      return -1;
   }
   if (conversion.kind == ValueKind::Text)
   {
      // Two bytes for each register and the closing NUL.
      char text[2 * MODBUS_MAX_READ_REGISTERS + 1];
      int count = readText(context, address, conversion.registers, text);
      // After a failed read, text may hold nothing valid, so value is left as it was.
      if (count > 0)
         utf8_to_wchar(text, -1, value, size);
      return (count > 0) ? count : -1;
   }
   uint16_t registers[4];
   int count = readNumber(context, address, conversion.registers, registers);
   // A short read counts as a failure too, since the remaining registers would be uninitialized.
   if (count != conversion.registers)
      return -1;
   FormatNumber(conversion, registers, value, size);
   return count;
}
} // namespace

int ModbusReadHoldingRegisters(modbus_t *context, int address, const wchar_t *conversion, wchar_t *value, size_t size)
{
   return ReadRegisters(modbus_read_registers, modbus_read_registers_as_string, context, address, conversion, value, size);
}

int ModbusReadInputRegisters(modbus_t *context, int address, const wchar_t *conversion, wchar_t *value, size_t size)
{
   return ReadRegisters(modbus_read_input_registers, modbus_read_input_registers_as_string, context, address, conversion, value, size);
}
