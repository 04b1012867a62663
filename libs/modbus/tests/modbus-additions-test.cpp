// String register reads and device identification against the pymodbus test
// device, and the response shapes only a scripted device gives.
#include "modbus-peer.h"

#include <ovmodbus.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace
{
// Runs string reads and device identification over TCP connections on the loopback address and
// compares results, errno and bytes. Each test takes a Context from Connect and talks either to
// the shared ModbusPeer, which must be running, or to a ScriptedModbusDevice of its own that
// returns prepared PDUs. DeviceIdResponse builds such PDUs, and Objects cuts out the received
// object bytes for comparison. A scripted device is declared before its context, so the connection
// is closed before the device is stopped.
struct ContextDeleter
{
   void operator()(modbus_t *ctx) const
   {
      // modbus_free does not close the socket, so closing has to come first.
      modbus_close(ctx);
      modbus_free(ctx);
   }
};
typedef std::unique_ptr<modbus_t, ContextDeleter> Context;

Context Connect(uint16_t port, int unit)
{
   Context ctx(modbus_new_tcp("127.0.0.1", port));
   modbus_set_slave(ctx.get(), unit);
   modbus_set_response_timeout(ctx.get(), 1, 0);
   EXPECT_EQ(0, modbus_connect(ctx.get())) << modbus_strerror(errno);
   return ctx;
}

std::string Objects(const modbus_device_id_response_t &response, size_t size)
{
   // The size is passed on because the object bytes include zeros, which would end a plain C
   // string early.
   return std::string(reinterpret_cast<const char *>(response.objects), size);
}

// Response PDU of Read Device Identification with the given objects (id, value).
std::vector<uint8_t> DeviceIdResponse(const std::vector<std::pair<uint8_t, std::string>> &objects)
{
   // In order: function, MEI type, read code, conformity level, more follows, next object id and
   // the object count.
   std::vector<uint8_t> pdu = { 0x2B, 0x0E, 0x02, 0x82, 0x00, 0x00, static_cast<uint8_t>(objects.size()) };
   for (const auto &object : objects)
   {
      pdu.push_back(object.first);
      // The length field is one byte, so a value can have at most 255 bytes.
      pdu.push_back(static_cast<uint8_t>(object.second.size()));
      pdu.insert(pdu.end(), object.second.begin(), object.second.end());
   }
   return pdu;
}
} // namespace

TEST(ModbusStringRegisters, CopiesRegisterBytesInWireOrder)
{
   REQUIRE_MODBUS_PEER();
   Context ctx = Connect(ModbusPeer::get().port(), ModbusPeer::UNIT);
   char text[2 * 125 + 1];

   // Seven registers are 14 bytes: 13 characters and one padding zero. The fifteenth byte compared
   // is the NUL that the read adds.
   EXPECT_EQ(7, modbus_read_registers_as_string(ctx.get(), 10, 7, text));
   EXPECT_EQ(std::string("Orvane PLC 01\0\0", 15), std::string(text, 15));

   EXPECT_EQ(4, modbus_read_input_registers_as_string(ctx.get(), 10, 4, text));
   EXPECT_STREQ("Sensor 7", text);

   // Filled with a visible character, so the zero at index 250 must have been written by the read.
   memset(text, 'x', sizeof(text));
   ASSERT_EQ(125, modbus_read_registers_as_string(ctx.get(), 0, 125, text));
   EXPECT_EQ(std::string("\x04\xD2\xFF\xFE", 4), std::string(text, 4)); // 1234, then 0xFFFE
   EXPECT_EQ(0, text[250]);
}

TEST(ModbusStringRegisters, RefusesMoreThanOneReadAndReportsDeviceErrors)
{
   // 0x83 is function 3 with the exception bit set, and code 2 is what libmodbus reports as
   // EMBXILADD.
   ScriptedModbusDevice device([](const std::vector<uint8_t> &) { return std::vector<uint8_t>{ 0x83, 0x02 }; });
   Context ctx = Connect(device.port(), 1);
   char text[2 * 126 + 1];

   EXPECT_EQ(-1, modbus_read_registers_as_string(ctx.get(), 0, 126, text));
   EXPECT_EQ(EMBMDATA, errno);
   EXPECT_STREQ("Too many data", modbus_strerror(errno));
   EXPECT_EQ(-1, modbus_read_input_registers_as_string(ctx.get(), 0, 126, text));
   // Must stand before the next read, which does reach the device: it shows that both oversized
   // reads were refused without sending.
   EXPECT_TRUE(device.requests().empty());

   EXPECT_EQ(-1, modbus_read_registers_as_string(ctx.get(), 0, 1, text));
   EXPECT_EQ(EMBXILADD, errno);
   EXPECT_EQ(-1, modbus_read_registers_as_string(nullptr, 0, 1, text));
   EXPECT_EQ(EINVAL, errno);
}

TEST(ModbusDeviceId, ReadsTheDeviceObjectsOnEachLevel)
{
   REQUIRE_MODBUS_PEER();
   Context ctx = Connect(ModbusPeer::get().port(), ModbusPeer::UNIT);
   modbus_device_id_response_t response;

   ASSERT_EQ(7, modbus_read_device_id(ctx.get(), MODBUS_READ_DEVICE_ID_REGULAR, 0, &response)) << modbus_strerror(errno);
   EXPECT_EQ(0, response.more_follows);
   // Each object is id, length and value: 2 + 19 bytes for the first and 2 + 9 for the second make
   // 32.
   EXPECT_EQ(std::string("\x00\x13Orvane Test Devices\x01\x09OTD-PLC-1", 32), Objects(response, 32));

   ASSERT_EQ(3, modbus_read_device_id(ctx.get(), MODBUS_READ_DEVICE_ID_BASIC, 0, &response));
   // The third object starts after those 32 bytes. Its literal is split because the hexadecimal
   // escape would otherwise take in the digit 1 that follows.
   EXPECT_EQ(std::string("\x02\x05" "1.4.2", 7), Objects(response, 21 + 11 + 7).substr(32));

   Context basicOnly = Connect(ModbusPeer::get().port(), ModbusPeer::UNIT_BASIC_IDENTIFICATION);
   EXPECT_EQ(-1, modbus_read_device_id(basicOnly.get(), MODBUS_READ_DEVICE_ID_REGULAR, 0, &response));
   EXPECT_EQ(EMBXILVAL, errno);
   // The same connection still works after the exception answer.
   EXPECT_EQ(3, modbus_read_device_id(basicOnly.get(), MODBUS_READ_DEVICE_ID_BASIC, 0, &response));
}

TEST(ModbusDeviceId, ReadsEveryResponseShape)
{
   struct Case
   {
      const char *name;
      std::vector<uint8_t> response;
      int result;
      int error;
      std::string objects;
   };
   // The three values take 2 + 5, 2 + 0 and 2 + 7 bytes, 18 in all. Code 0x20 is 32, beyond the
   // known exception codes. For the other function only the function code is read, so the declared
   // length of 5 does not fit the 2 bytes counted. The oversized frame has 218 bytes once the
   // second object's length is in, and 60 more would pass the limit of 260.
   std::vector<Case> cases = {
      { "no objects", DeviceIdResponse({}), 0, 0, "" },
      { "values of 5, 0 and 7 bytes", DeviceIdResponse({ { 0, "Maker" }, { 1, "" }, { 0x80, "private" } }), 3, 0,
        std::string("\x00\x05Maker\x01\x00\x80\x07private", 18) },
      { "exception with MEI type", { 0xAB, 0x0E, 0x02 }, -1, EMBXILADD, "" },
      { "exception without MEI type", { 0xAB, 0x03 }, -1, EMBXILVAL, "" },
      { "unknown exception code", { 0xAB, 0x0E, 0x20 }, -1, EMBBADEXC, "" },
      { "other function", { 0x03, 0x02, 0x00, 0x01 }, -1, EMBBADDATA, "" },
      { "frame beyond the Modbus TCP limit", DeviceIdResponse({ { 0, std::string(200, 'a') }, { 1, std::string(60, 'b') } }), -1,
        EMBMDATA, "" },
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // A device and connection for each case, since a refused response can leave unread bytes
      // that the next read would take for its answer.
      ScriptedModbusDevice device([&c](const std::vector<uint8_t> &) { return c.response; });
      Context ctx = Connect(device.port(), 1);
      modbus_device_id_response_t response;
      // Cleared so that an error left by an earlier call cannot pass for the expected one.
      errno = 0;
      EXPECT_EQ(c.result, modbus_read_device_id(ctx.get(), MODBUS_READ_DEVICE_ID_REGULAR, 0, &response));
      if (c.result < 0)
      {
         EXPECT_EQ(c.error, errno) << modbus_strerror(errno);
         continue;
      }
      EXPECT_EQ(c.result, response.object_count);
      EXPECT_EQ(c.objects, Objects(response, c.objects.size()));
      // The device records the PDU without the unit id, which travels in the MBAP header.
      EXPECT_EQ(std::vector<uint8_t>({ 0x2B, 0x0E, 0x02, 0x00 }), device.requests().at(0));
   }
}

// The request goes to unit 1; a frame that cannot be its answer, such as a
// late one to an earlier request for another unit, is refused.
TEST(ModbusDeviceId, RefusesResponsesThatDoNotAnswerTheRequest)
{
   struct Case
   {
      const char *name;
      std::vector<uint8_t> response;
      ScriptedModbusDevice::FrameEdit edit;
   };
   const std::vector<uint8_t> objects = DeviceIdResponse({ { 0, "Maker" } });
   // Frame bytes 2 and 3 are the protocol, 4 and 5 the length, 6 the unit. The Maker frame
   // declares 15, so the edits give 16, 14 and 271; the last shows that the high byte counts too.
   // The exception from unit 2 must give EMBBADDATA, not its own error, because the unit is
   // checked first.
   std::vector<Case> cases = {
      { "another unit", objects, [](std::vector<uint8_t> &frame) { frame[6] = 2; } },
      { "exception from another unit", { 0xAB, 0x0E, 0x02 }, [](std::vector<uint8_t> &frame) { frame[6] = 2; } },
      { "another protocol", objects, [](std::vector<uint8_t> &frame) { frame[3] = 1; } },
      { "length beyond the frame", objects, [](std::vector<uint8_t> &frame) { frame[5]++; } },
      { "length short of the frame", objects, [](std::vector<uint8_t> &frame) { frame[5]--; } },
      { "length of 256 more", objects, [](std::vector<uint8_t> &frame) { frame[4]++; } },
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      ScriptedModbusDevice device([&c](const std::vector<uint8_t> &) { return c.response; }, c.edit);
      Context ctx = Connect(device.port(), 1);
      modbus_device_id_response_t response;
      errno = 0;
      EXPECT_EQ(-1, modbus_read_device_id(ctx.get(), MODBUS_READ_DEVICE_ID_REGULAR, 0, &response));
      EXPECT_EQ(EMBBADDATA, errno) << modbus_strerror(errno);
   }
}

TEST(ModbusDeviceId, RefusesBadArgumentsAndTimesOut)
{
   // An empty response makes the device stay silent while it still records the request.
   ScriptedModbusDevice device([](const std::vector<uint8_t> &) { return std::vector<uint8_t>(); });
   Context ctx = Connect(device.port(), 1);
   // 200 milliseconds, so the time-out at the end of the test comes quickly.
   modbus_set_response_timeout(ctx.get(), 0, 200000);
   modbus_device_id_response_t response;

   // The values just outside the accepted read codes 1 to 4.
   for (int code : { 0, 5 })
   {
      EXPECT_EQ(-1, modbus_read_device_id(ctx.get(), code, 0, &response));
      EXPECT_EQ(EINVAL, errno);
   }
   EXPECT_EQ(-1, modbus_read_device_id(nullptr, MODBUS_READ_DEVICE_ID_BASIC, 0, &response));
   EXPECT_EQ(EINVAL, errno);
   EXPECT_TRUE(device.requests().empty());

   // The first call here that sends anything. No byte comes back, so the response time-out ends
   // the wait.
   EXPECT_EQ(-1, modbus_read_device_id(ctx.get(), MODBUS_READ_DEVICE_ID_BASIC, 0, &response));
   EXPECT_EQ(ETIMEDOUT, errno);
}
