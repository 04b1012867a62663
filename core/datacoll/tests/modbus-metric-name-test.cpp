// Modbus metric names as a table: the three forms, defaults, number bases,
// what is refused and with which message.
#include "log-capture.h"

#include <ovcore-datacoll-modbus.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ModbusNameCase
{
   const wchar_t *name;
   bool valid;
   uint16_t unitId;
   const wchar_t *kind;
   uint32_t address;
   const wchar_t *conversion;
   const wchar_t *message;
};

constexpr uint16_t DEFAULT_UNIT = 17;

TEST(ModbusMetricName, ReadsUnitKindAddressAndConversion)
{
   const ModbusNameCase cases[] = {
      {L"100", true, DEFAULT_UNIT, L"hold:", 100, L"", nullptr},
      {L"input:0x10", true, DEFAULT_UNIT, L"input:0x10", 16, L"", nullptr},
      {L"3:coil:7|x", true, 3, L"coil:7|x", 7, L"x", nullptr},
      {L"discrete:010", true, DEFAULT_UNIT, L"discrete:010", 8, L"", nullptr},
      {L"HOLD:5", true, DEFAULT_UNIT, L"HOLD:5", 5, L"", nullptr},
      {L"3:100", true, DEFAULT_UNIT, L"3:100", 100, L"", nullptr},
      {L"hold:", true, DEFAULT_UNIT, L"hold:", 0, L"", nullptr},
      {L"hold:12|", true, DEFAULT_UNIT, L"hold:12|", 12, L"", nullptr},
      {L"255:hold:65535|float", true, 255, L"hold:65535|float", 65535, L"float", nullptr},
      {L"300:hold:1", false, DEFAULT_UNIT, nullptr, 0, nullptr, L"ParseModbusMetric(300:hold:1): invalid unit ID"},
      {L"hold:100|a:b", false, DEFAULT_UNIT, nullptr, 0, nullptr, L"ParseModbusMetric(hold:100|a:b): invalid unit ID"},
      {L":hold:1", false, DEFAULT_UNIT, nullptr, 0, nullptr, L"invalid unit ID"},
      {L" 1:hold:1", false, DEFAULT_UNIT, nullptr, 0, nullptr, L"invalid unit ID"},
      {L"hold:65536", false, DEFAULT_UNIT, nullptr, 0, nullptr, L"ParseModbusMetric(hold:65536): invalid register address"},
      {L"hold:-1", false, DEFAULT_UNIT, nullptr, 0, nullptr, L"invalid register address"},
      {L"hold:12abc", false, DEFAULT_UNIT, nullptr, 0, nullptr, L"invalid register address"},
      {L"hold: 12", false, DEFAULT_UNIT, nullptr, 0, nullptr, L"invalid register address"},
      {L"4:input:99999", false, 4, nullptr, 0, nullptr, L"invalid register address"},
   };
   for (const ModbusNameCase &c : cases)
   {
      LogCapture log;
      uint16_t unitId = DEFAULT_UNIT;
      const wchar_t *kind = nullptr;
      uint32_t address = 0;
      const wchar_t *conversion = nullptr;
      ASSERT_EQ(ParseModbusMetric(c.name, &unitId, &kind, &address, &conversion), c.valid) << c.name;
      EXPECT_EQ(unitId, c.unitId) << c.name;
      if (c.valid)
      {
         EXPECT_EQ(std::wstring(kind), c.kind) << c.name;
         EXPECT_EQ(address, c.address) << c.name;
         EXPECT_EQ(std::wstring(conversion), c.conversion) << c.name;
      }
      else
      {
         EXPECT_TRUE(log.contains(c.message)) << c.name;
      }
   }
}
} // namespace
