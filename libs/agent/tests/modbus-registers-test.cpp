// Register reads by conversion code against the pymodbus test device, and
// the connection helpers' failures.
#include "modbus-peer.h"

#include <ovagent-modbus.h>

#include <netinet/in.h>

#include <cerrno>
#include <string>

namespace
{
const InetAddress LOOPBACK(INADDR_LOOPBACK);

struct RegisterRead
{
   bool input;
   int address;
   const wchar_t *conversion;
   int result;
   std::wstring value;
};

// Runs the read on a fresh connection to the test device; errno is kept.
int Read(const RegisterRead &read, wchar_t *value, size_t size)
{
   return ModbusExecute(
      LOOPBACK, ModbusPeer::get().port(), ModbusPeer::UNIT,
      [&](modbus_t *context, const char *, uint16_t, uint16_t) {
         return read.input ? ModbusReadInputRegisters(context, read.address, read.conversion, value, size)
                           : ModbusReadHoldingRegisters(context, read.address, read.conversion, value, size);
      },
      -2);
}
} // namespace

TEST(ModbusRegisterReads, ConvertRegistersByCode)
{
   REQUIRE_MODBUS_PEER();
   const RegisterRead reads[] = {
      { false, 0, L"", 1, L"1234" },
      { false, 1, L"uint16", 1, L"65534" },
      { false, 1, L"int16", 1, L"-2" },
      { false, 2, L"uint32", 2, L"100000" },
      { false, 2, L"int32", 2, L"100000" },
      { false, 4, L"float", 2, L"3.5" },
      { false, 20, L"int64", 4, L"-5000000000" },
      { false, 20, L"uint64", 4, L"18446744068709551616" },
      { false, 24, L"double", 4, L"-0.125" },
      { false, 10, L"string7", 7, L"Orvane PLC 01" },
      { false, 10, L"string2", 2, L"Orva" },
      { true, 0, L"", 1, L"42" },
      { true, 10, L"string4", 4, L"Sensor 7" },
   };
   for (const RegisterRead &read : reads)
   {
      SCOPED_TRACE(testing::Message() << (read.input ? "input " : "holding ") << read.address << " " << read.conversion);
      wchar_t value[256] = L"";
      EXPECT_EQ(read.result, Read(read, value, 256)) << modbus_strerror(errno);
      EXPECT_EQ(read.value, value);
   }

   wchar_t small[5];
   EXPECT_EQ(7, Read({ false, 10, L"string7", 7, L"" }, small, 5));
   EXPECT_STREQ(L"Orva", small);
}

TEST(ModbusRegisterReads, FailuresTellWhetherTheDataIsUnavailable)
{
   REQUIRE_MODBUS_PEER();
   const RegisterRead unavailable[] = {
      { false, 0, L"int8", -1, L"" },       { false, 0, L"string", -1, L"" },  { false, 0, L"string0", -1, L"" },
      { false, 0, L"string126", -1, L"" },  { false, 0, L"string7x", -1, L"" }, { false, 0, L"Float", -1, L"" },
      { false, 199, L"int32", -1, L"" },    { true, 300, L"", -1, L"" },
   };
   for (const RegisterRead &read : unavailable)
   {
      SCOPED_TRACE(testing::Message() << read.address << " " << read.conversion);
      wchar_t value[256];
      errno = 0;
      EXPECT_EQ(-1, Read(read, value, 256));
      EXPECT_TRUE(ModbusIsDataUnavailableError(errno)) << modbus_strerror(errno);
   }
   EXPECT_FALSE(ModbusIsDataUnavailableError(ETIMEDOUT));
   EXPECT_FALSE(ModbusIsDataUnavailableError(ECONNREFUSED));
}

TEST(ModbusRegisterReads, ConnectionFailuresGiveTheFailureStatus)
{
   REQUIRE_MODBUS_PEER();
   EXPECT_TRUE(ModbusCheckConnection(LOOPBACK, ModbusPeer::get().port(), ModbusPeer::UNIT));

   uint16_t refusing = ModbusPeer::refusingPort();
   EXPECT_FALSE(ModbusCheckConnection(LOOPBACK, refusing, ModbusPeer::UNIT));
   bool ran = false;
   EXPECT_EQ(7, ModbusExecute(LOOPBACK, refusing, ModbusPeer::UNIT, [&](modbus_t *, const char *, uint16_t, uint16_t) { ran = true; return 0; }, 7));
   EXPECT_EQ(ECONNREFUSED, errno);
   EXPECT_FALSE(ran);
}
