// The FLEX field table and the raw text of a field (flex-fields.h).
#include "flex-fields.h"

#include <ovtext.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cwchar>

namespace
{
// Builds one descriptor for each field number from 1 to 255 and turns a field's bytes into plain
// text. The constructor's calls all end in none(), which sets size and type; param() and
// numbered() add a parameter name, decoder() a decoder with its arguments, so an entry has one,
// the other or neither. GetFlexField hands out a descriptor, and FlexRawText formats bytes by it.
// The size decides how far the stream moves, so a wrong one would shift the fields read after it.
class FieldTable
{
 public:
   FieldTable()
   {
      using T = FlexType;
      none(1, 1, 4, T::U32);
      none(2, 2, 2, T::U16);
      none(3, 3, 4, T::U32); // the record's time, taken by the status
      // Fields 4 to 8 take decoders 1 to 5: field 6 gets 6 - 3 = 3.
      for (int n = 4; n <= 8; n++)
         decoder(n, 1, T::U8, n - 3);
      param(9, 4, T::U32, L"NTCB.GPS.LastValidLocationTimestamp");
      none(10, 12, 4, T::I32); // latitude, longitude, altitude: the status
      param(13, 4, T::F32, L"NTCB.Speed");
      param(14, 2, T::U16, L"NTCB.Direction");
      param(15, 4, T::F32, L"NTCB.CurrentMileage");
      none(16, 16, 4, T::F32);
      none(17, 18, 2, T::U16);
      param(19, 2, T::U16, L"NTCB.PrimaryPowerSupply.Voltage");
      param(20, 2, T::U16, L"NTCB.SecondaryPowerSupply.Voltage");
      numbered(21, 28, 2, T::U16, L"NTCB.AnalogInput", L".Voltage", 1);
      // Decoder 6 serves fields 29, 30 and 126, told apart by the number passed to it: 1, 9 and
      // 17.
      decoder(29, 1, T::U8, 6, L"", 1);
      decoder(30, 1, T::U8, 6, L"", 9);
      decoder(31, 1, T::U8, 7, L"", 1);
      decoder(32, 1, T::U8, 7, L"", 9);
      numbered(33, 34, 4, T::U32, L"NTCB.ImpulseCount", L"", 1);
      numbered(35, 36, 2, T::U16, L"NTCB.AnalogFuelLevelSensor", L".Frequency", 1);
      param(37, 4, T::U32, L"NTCB.EngineHours");
      const wchar_t *sensors[] = {L"1", L"2", L"3", L"4", L"5", L"6", L"RS232"};
      // Field 38 takes index 0, "1", and field 44 index 6, "RS232". A wider range needs more
      // entries in the array, or the index runs past its end.
      for (int n = 38; n <= 44; n++)
         decoder(n, 2, T::U16, 8, sensors[n - 38]);
      numbered(45, 52, 1, T::I8, L"NTCB.Temperature", L"", 1);
      decoder(53, 2, T::U16, 10);
      param(54, 4, T::F32, L"NTCB.CAN.FuelConsumption");
      param(55, 2, T::U16, L"NTCB.CAN.EngineRPM");
      param(56, 1, T::I8, L"NTCB.CAN.CoolantTemperature");
      param(57, 4, T::F32, L"NTCB.CAN.Mileage");
      numbered(58, 62, 2, T::U16, L"NTCB.CAN.Axis", L"Load", 1);
      param(63, 1, T::U8, L"NTCB.CAN.AcceleratorPedalPosition");
      param(64, 1, T::U8, L"NTCB.CAN.BrakePedalPosition");
      param(65, 1, T::U8, L"NTCB.CAN.EngineLoad");
      decoder(66, 2, T::U16, 11);
      param(67, 4, T::U32, L"NTCB.CAN.EngineRunTime");
      decoder(68, 2, T::I16, 12);
      param(69, 1, T::U8, L"NTCB.CAN.Speed");
      decoder(70, 8, T::Bytes, 13);
      none(71, 71, 2, T::Bytes);
      none(72, 72, 1, T::U8);
      none(73, 73, 16, T::Bytes);
      none(74, 74, 4, T::I32);
      none(75, 75, 2, T::U16);
      none(76, 76, 4, T::F32);
      decoder(77, 37, T::Bytes, 14);
      numbered(78, 83, 1, T::I8, L"NTCB.FuelSensor", L".Temperature", 1);
      for (int n = 84; n <= 93; n++)
         decoder(n, 3, T::Bytes, 9, std::to_wstring(n - 77));
      decoder(94, 6, T::Bytes, 15, L"", 2);
      decoder(95, 12, T::Bytes, 15, L"", 4);
      decoder(96, 24, T::Bytes, 15, L"", 8);
      // In fields 94 to 97 the number is a third of the size, here 48 / 3 = 16. This is the
      // table's largest field; a larger one needs FLEX_LARGEST_FIELD raised with it.
      decoder(97, 48, T::Bytes, 15, L"", 16);
      none(98, 99, 1, T::U8);
      none(100, 100, 2, T::U16);
      none(101, 101, 1, T::U8);
      none(102, 103, 4, T::U32);
      none(104, 104, 1, T::U8);
      none(105, 105, 4, T::U32);
      none(106, 106, 2, T::U16);
      none(107, 107, 6, T::Bytes);
      none(108, 108, 2, T::U16);
      none(109, 109, 6, T::Bytes);
      // Size and type are independent: each of these fields takes two bytes of the stream, while
      // the raw text of a U8 is formed from the first.
      none(110, 117, 2, T::U8);
      none(118, 118, 1, T::U8);
      none(119, 121, 2, T::U16);
      none(122, 122, 1, T::U8);
      decoder(123, 1, T::U8, 16);
      none(124, 125, 1, T::U8);
      decoder(126, 1, T::U8, 6, L"", 17);
      // Carries on from fields 33 and 34, which are counts 1 and 2: field 127 is
      // NTCB.ImpulseCount3, field 132 NTCB.ImpulseCount8. Starting at 1 again would give two
      // fields the same name.
      numbered(127, 132, 4, T::U32, L"NTCB.ImpulseCount", L"", 3);
      numbered(133, 138, 2, T::U16, L"NTCB.AnalogFuelLevelSensor", L".Frequency", 3);
      none(139, 139, 1, T::U8);
      decoder(140, 1, T::U8, 17);
      decoder(141, 2, T::I8, 18);
      decoder(142, 3, T::U8, 19);
      none(143, 143, 2, T::I16);
      none(144, 145, 1, T::U8);
      none(146, 146, 3, T::U8);
      numbered(147, 162, 2, T::U16, L"NTCB.FuelLevelSensor", L".Frequency", 1);
      for (int n = 163; n <= 166; n++)
         decoder(n, 2, T::I16, 20, L"NTCB.HighPrecisionTemperature" + std::to_wstring(n - 162));
      for (int n = 167; n <= 170; n++)
         decoder(n, 1, T::U8, 21, L"NTCB.HighPrecisionHumidity" + std::to_wstring(n - 166));
      decoder(171, 2, T::U16, 22);
      none(172, 172, 4, T::U32);
      // The name is passed to the decoder as its text, and the entry's own parameter stays empty.
      // Decoder 23 goes with four-byte U32 fields, 24 with two-byte I16 ones.
      decoder(173, 4, T::U32, 23, L"NTCB.FuelConsumption.Total");
      decoder(174, 4, T::U32, 23, L"NTCB.FuelConsumption.Trip");
      decoder(175, 2, T::I16, 24, L"NTCB.FuelConsumption.CurrentFlow");
      decoder(176, 4, T::U32, 23, L"NTCB.FuelConsumption.SupplyAmount");
      decoder(177, 2, T::I16, 24, L"NTCB.FuelConsumption.SupplyFlow");
      decoder(178, 2, T::I16, 24, L"NTCB.FuelConsumption.SupplyTemperature");
      decoder(179, 4, T::U32, 23, L"NTCB.FuelConsumption.ReturnAmount");
      decoder(180, 2, T::I16, 24, L"NTCB.FuelConsumption.ReturnFlow");
      decoder(181, 2, T::I16, 24, L"NTCB.FuelConsumption.ReturnTemperature");
      none(182, 182, 2, T::U8);
      none(183, 190, 2, T::I16);
      none(191, 192, 2, T::U16);
      none(193, 194, 4, T::U32);
      none(195, 196, 4, T::Bytes);
      none(197, 197, 6, T::Bytes);
      none(198, 198, 3, T::Bytes);
      none(199, 199, 1, T::U8);
      none(200, 200, 2, T::U16);
      decoder(201, 2, T::U16, 25);
      param(202, 1, T::U8, L"NTCB.CAN.LastSecurityEvent");
      decoder(203, 4, T::U32, 26);
      decoder(204, 5, T::Bytes, 27);
      param(205, 4, T::U32, L"NTCB.UserEngineHours.UnderLoad");
      param(206, 4, T::U32, L"NTCB.UserEngineHours.WithoutLoad");
      none(207, 222, 1, T::U8);
      none(223, 237, 2, T::U16);
      none(238, 252, 4, T::U32);
      none(253, 255, 8, T::U64);
   }

   // The number is not range-checked and must be 0 to 255. Slot 0 is never filled and keeps the
   // default size of 0.
   const FlexField &get(int number) const { return m_fields[number]; }

 private:
   // Both ends are included. Parameter and decoder keep their defaults, which mean that nothing is
   // stored.
   void none(int from, int to, uint8_t size, FlexType type)
   {
      for (int n = from; n <= to; n++)
      {
         m_fields[n].size = size;
         m_fields[n].type = type;
      }
   }
   void param(int n, uint8_t size, FlexType type, const std::wstring &name)
   {
      none(n, n, size, type);
      m_fields[n].parameter = name;
   }
   // The name's number is first + n - from: field 130 in the range from 127 with first 3 gives 3 +
   // 130 - 127 = 6.
   void numbered(int from, int to, uint8_t size, FlexType type, const wchar_t *prefix, const wchar_t *suffix, int first)
   {
      for (int n = from; n <= to; n++)
         param(n, size, type, prefix + std::to_wstring(first + n - from) + suffix);
   }
   void decoder(int n, uint8_t size, FlexType type, int decoder, const std::wstring &text = L"", int number = 0)
   {
      none(n, n, size, type);
      m_fields[n].decoder = decoder;
      m_fields[n].textArgument = text;
      m_fields[n].intArgument = number;
   }

   // One slot more than the highest field number, so that a number is its own index.
   std::array<FlexField, FLEX_MAX_FIELD + 1> m_fields;
};

// Constant once built, so session threads can read it without a lock.
const FieldTable FIELDS;

} // namespace

std::wstring FlexText(const wchar_t *format, ...)
{
   wchar_t text[128];
   va_list args;
   va_start(args, format);
   // The limit counts wide characters, terminator included, not bytes; sizeof(text) would
   // overstate the buffer.
   vswprintf(text, 128, format, args);
   va_end(args);
   return text;
}

const FlexField &GetFlexField(int number)
{
   return FIELDS.get(number);
}

// Apart from Bytes, the type alone decides how many bytes are read, so the caller must supply at
// least that type's width whatever the field's size.
std::wstring FlexRawText(const FlexField &field, const uint8_t *bytes)
{
   switch (field.type)
   {
      case FlexType::U64:
         return FlexText(L"%llu", static_cast<unsigned long long>(FlexValue<uint64_t>(bytes)));
      case FlexType::U32:
         return FlexText(L"%u", FlexValue<uint32_t>(bytes));
      case FlexType::U16:
         return FlexText(L"%u", FlexValue<uint16_t>(bytes));
      case FlexType::U8:
         return FlexText(L"%u", bytes[0]);
      case FlexType::I64:
         return FlexText(L"%lld", static_cast<long long>(FlexValue<int64_t>(bytes)));
      case FlexType::I32:
         return FlexText(L"%d", FlexValue<int32_t>(bytes));
      case FlexType::I16:
         return FlexText(L"%d", FlexValue<int16_t>(bytes));
      // The cast keeps the sign: byte 0xF6 gives -10, not 246.
      case FlexType::I8:
         return FlexText(L"%d", static_cast<int8_t>(bytes[0]));
      // The longest finite float needs a sign, 39 digits, a point and six decimals, 47 characters,
      // well within FlexText's buffer.
      case FlexType::F32:
         return FlexText(L"%f", FlexValue<float>(bytes));
      case FlexType::F64:
         return FlexText(L"%f", FlexValue<double>(bytes));
      case FlexType::Bytes:
      default:
      {
         // At two digits a byte, 63 bytes make 126 characters and a terminator, which fits in 128.
         wchar_t text[128];
         BinToStrW(bytes, std::min<size_t>(field.size, 63), text);
         return text;
      }
   }
}
