// Modbus reads from the pymodbus test device, directly and through the test
// agent (which reads the device itself): both transports must give the same
// values and statuses; and what only one of them does: the identification
// objects a scripted device sends, and what the proxy refuses to ask.
#include "agent-test-fixture.h"
#include "modbus-peer.h"

#include <ovcp-codes.h>
#include <ovsrv-modbus-transport.h>

#include <functional>

namespace
{
// Chooses the transport a test builds. The tests that loop over both take Direct first, so the
// agent is not started until the direct pass is done.
enum class Via
{
   Direct,
   Agent
};

// One read and its expected outcome. The read takes the base class by reference, so the same row
// runs unchanged on either transport.
struct ModbusRead
{
   const char *what;
   std::function<ModbusOperationStatus(ModbusTransport &, wchar_t *)> read;
   ModbusOperationStatus status;
   // Null where the read must fail: then only the status is compared, and whatever the buffer
   // holds is ignored.
   const wchar_t *value;
};

// Registers hold two bytes each, so "Orvane PLC 01" with its 13 characters needs string7 (14
// bytes, one to spare), while "Sensor 7" fills string4 exactly. An address the device does not
// have and a conversion nobody knows both end in the same protocol error.
const ModbusRead DEVICE_READS[] = {
   { "holding, no conversion", [](ModbusTransport &t, wchar_t *v) { return t.readHoldingRegisters(0, L"", v); }, MODBUS_STATUS_SUCCESS, L"1234" },
   { "holding int16", [](ModbusTransport &t, wchar_t *v) { return t.readHoldingRegisters(1, L"int16", v); }, MODBUS_STATUS_SUCCESS, L"-2" },
   { "holding float", [](ModbusTransport &t, wchar_t *v) { return t.readHoldingRegisters(4, L"float", v); }, MODBUS_STATUS_SUCCESS, L"3.5" },
   { "holding string", [](ModbusTransport &t, wchar_t *v) { return t.readHoldingRegisters(10, L"string7", v); }, MODBUS_STATUS_SUCCESS,
     L"Orvane PLC 01" },
   { "input", [](ModbusTransport &t, wchar_t *v) { return t.readInputRegisters(0, L"", v); }, MODBUS_STATUS_SUCCESS, L"42" },
   { "input string", [](ModbusTransport &t, wchar_t *v) { return t.readInputRegisters(10, L"string4", v); }, MODBUS_STATUS_SUCCESS,
     L"Sensor 7" },
   { "coil on", [](ModbusTransport &t, wchar_t *v) { return t.readCoil(0, v); }, MODBUS_STATUS_SUCCESS, L"1" },
   { "coil off", [](ModbusTransport &t, wchar_t *v) { return t.readCoil(1, v); }, MODBUS_STATUS_SUCCESS, L"0" },
   { "discrete input off", [](ModbusTransport &t, wchar_t *v) { return t.readDiscreteInput(0, v); }, MODBUS_STATUS_SUCCESS, L"0" },
   { "discrete input on", [](ModbusTransport &t, wchar_t *v) { return t.readDiscreteInput(1, v); }, MODBUS_STATUS_SUCCESS, L"1" },
   { "holding beyond the device", [](ModbusTransport &t, wchar_t *v) { return t.readHoldingRegisters(300, L"", v); },
     MODBUS_STATUS_PROTOCOL_ERROR, nullptr },
   { "unknown conversion", [](ModbusTransport &t, wchar_t *v) { return t.readHoldingRegisters(0, L"int8", v); }, MODBUS_STATUS_PROTOCOL_ERROR,
     nullptr },
   { "coil beyond the device", [](ModbusTransport &t, wchar_t *v) { return t.readCoil(300, v); }, MODBUS_STATUS_PROTOCOL_ERROR, nullptr },
   { "discrete input beyond the device", [](ModbusTransport &t, wchar_t *v) { return t.readDiscreteInput(300, v); },
     MODBUS_STATUS_PROTOCOL_ERROR, nullptr },
};
} // namespace

class ModbusTransportTest : public AgentLinkTest
{
 protected:
   // Made by the first agent-side call of transport(), or by the test itself, and shared by the
   // proxies built after it.
   std::shared_ptr<AgentConnection> connection;

   ModbusTransportTest() : AgentLinkTest(L"modbus") {}

   void TearDown() override
   {
      // Released before the base class tears down its part. Transports built in a test body are
      // locals and are already gone by now.
      connection.reset();
      AgentLinkTest::TearDown();
   }

   // Builds a new transport on each call. The direct one needs no agent; the proxy ones of a test
   // all go over one connection.
   std::unique_ptr<ModbusTransport> transport(Via via, uint16_t port, int unit)
   {
      if (via == Via::Direct)
         return std::make_unique<ModbusDirectTransport>(loopback(), port, unit);
      // Only the first proxy of a test starts the agent. A later call, such as the one for a
      // second unit, finds the connection set and reuses it.
      if (connection == nullptr)
      {
         startAgent();
         connection = connectToAgent();
         // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and does
         // not compile in a function that returns a pointer.
         EXPECT_TRUE(connection->isConnected());
      }
      return std::make_unique<ModbusProxyTransport>(connection, loopback(), port, unit);
   }

   // With regular false only the first three fields may be filled. The other four must be empty
   // strings, not leftovers of an earlier read into the same structure.
   static void expectIdentification(const ModbusDeviceIdentification &id, bool regular)
   {
      EXPECT_STREQ(L"Orvane Test Devices", id.vendorName);
      EXPECT_STREQ(L"OTD-PLC-1", id.productCode);
      EXPECT_STREQ(L"1.4.2", id.revision);
      EXPECT_STREQ(regular ? L"http://devices.invalid/" : L"", id.vendorUrl);
      EXPECT_STREQ(regular ? L"Test PLC" : L"", id.productName);
      EXPECT_STREQ(regular ? L"PLC-1 Mk II" : L"", id.modelName);
      EXPECT_STREQ(regular ? L"modbus-test-server" : L"", id.userApplicationName);
   }
};

TEST_F(ModbusTransportTest, ReadsEveryKindDirectlyAndThroughTheAgent)
{
   REQUIRE_MODBUS_PEER();
   for (Via via : { Via::Direct, Via::Agent })
   {
      SCOPED_TRACE(via == Via::Direct ? "direct" : "through the agent");
      auto device = transport(via, ModbusPeer::get().port(), ModbusPeer::UNIT);
      EXPECT_EQ(MODBUS_STATUS_SUCCESS, device->checkConnection());
      for (const ModbusRead &read : DEVICE_READS)
      {
         // Names the table row in a failure message, next to the transport named by the outer
         // trace.
         SCOPED_TRACE(read.what);
         wchar_t value[256] = L"";
         EXPECT_EQ(read.status, read.read(*device, value));
         if (read.value != nullptr)
         {
            EXPECT_STREQ(read.value, value);
         }
      }
   }
}

TEST_F(ModbusTransportTest, IdentificationFallsBackToTheBasicLevel)
{
   REQUIRE_MODBUS_PEER();
   for (Via via : { Via::Direct, Via::Agent })
   {
      SCOPED_TRACE(via == Via::Direct ? "direct" : "through the agent");
      ModbusDeviceIdentification id;
      // Fills the structure with junk, so that a field the read leaves untouched fails the
      // comparison instead of passing by chance.
      memset(&id, 'x', sizeof(id));
      EXPECT_EQ(MODBUS_STATUS_SUCCESS, transport(via, ModbusPeer::get().port(), ModbusPeer::UNIT)->readDeviceIdentification(&id));
      expectIdentification(id, true);

      // Reads into the structure that still holds the regular answer, so the empty fields expected
      // next also prove that the read clears old values.
      EXPECT_EQ(MODBUS_STATUS_SUCCESS,
                transport(via, ModbusPeer::get().port(), ModbusPeer::UNIT_BASIC_IDENTIFICATION)->readDeviceIdentification(&id));
      expectIdentification(id, false);
   }
   // Checked once after both passes, so it shows that the regular level was tried and refused
   // before the basic one, but not by which transport.
   EXPECT_TRUE(waitForDebugLine(L"request on REGULAR level failed (Illegal data value)"));
}

TEST_F(ModbusTransportTest, SilentAndUnreachableDevicesGiveTimeoutAndCommunicationFailure)
{
   REQUIRE_MODBUS_PEER();
   uint16_t refusing = ModbusPeer::refusingPort();
   for (Via via : { Via::Direct, Via::Agent })
   {
      SCOPED_TRACE(via == Via::Direct ? "direct" : "through the agent");
      wchar_t value[256];
      ModbusDeviceIdentification id;
      // This unit is on the same port as the answering one but sends no reply, so the outcome is a
      // timeout and not a communication failure.
      auto silent = transport(via, ModbusPeer::get().port(), ModbusPeer::UNIT_SILENT);
      EXPECT_EQ(MODBUS_STATUS_TIMEOUT, silent->readHoldingRegisters(0, L"", value));
      EXPECT_EQ(MODBUS_STATUS_TIMEOUT, silent->readCoil(0, value));
      EXPECT_EQ(MODBUS_STATUS_TIMEOUT, silent->readDeviceIdentification(&id));

      // Here no connection can be made at all, and each call must report that itself, the reads
      // included, not just checkConnection().
      auto unreachable = transport(via, refusing, ModbusPeer::UNIT);
      EXPECT_EQ(MODBUS_STATUS_COMM_FAILURE, unreachable->checkConnection());
      EXPECT_EQ(MODBUS_STATUS_COMM_FAILURE, unreachable->readInputRegisters(0, L"", value));
      EXPECT_EQ(MODBUS_STATUS_COMM_FAILURE, unreachable->readDiscreteInput(0, value));
      EXPECT_EQ(MODBUS_STATUS_COMM_FAILURE, unreachable->readDeviceIdentification(&id));
   }
}

TEST_F(ModbusTransportTest, DirectIdentificationKeepsTheStandardObjectsOnly)
{
   // The handler ignores the request and gives the same reply to whatever is asked.
   ScriptedModbusDevice device(
      [](const std::vector<uint8_t> &)
      {
         return std::vector<uint8_t>{ 0x2B, 0x0E, 0x02, 0x82, 0x00, 0x00, 0x03, 0x00, 0x05, 'M', 'a', 'k', 'e', 'r',
                                      0x80, 0x03, 'p', 'r', 'v', 0x04, 0x04, 'N', 'a', 'm', 'e' };
      });
   ModbusDeviceIdentification id;
   EXPECT_EQ(MODBUS_STATUS_SUCCESS, ModbusDirectTransport(loopback(), device.port(), 1).readDeviceIdentification(&id));
   EXPECT_STREQ(L"Maker", id.vendorName);
   EXPECT_STREQ(L"Name", id.productName);
   // The reply carries no product code, so the read itself must leave this field empty.
   EXPECT_STREQ(L"", id.productCode);
   // The count covers all objects in the reply, also the one that ends up in no field.
   EXPECT_TRUE(waitForDebugLine(L"3 objects received"));
}

TEST_F(ModbusTransportTest, ProxyMapsAgentRefusalsAndNeverPastesArgumentsIntoTheRequest)
{
   startAgent();
   connection = connectToAgent();
   ASSERT_TRUE(connection->isConnected());
   // The keys spell out the request expected from the proxy, and the values are the error codes
   // the agent answers with. An empty conversion still leaves its comma before the bracket; a coil
   // request has no such argument.
   agentConfig().options["metric:Modbus.HoldingRegister(127.0.0.1,502,1,7,)"] = "404";
   agentConfig().options["metric:Modbus.Coil(127.0.0.1,502,1,7)"] = "406";
   agentConfig().options["list:Modbus.DeviceIdentification(127.0.0.1,502,1,false)"] = "404";
   agentConfig().options["metric:Modbus.ConnectionStatus(127.0.0.1,502,1)"] = "408";
   ModbusProxyTransport proxy(connection, loopback(), 502, 1);
   wchar_t value[256];
   ModbusDeviceIdentification id;
   EXPECT_EQ(MODBUS_STATUS_PROTOCOL_ERROR, proxy.readHoldingRegisters(7, L"", value));
   EXPECT_EQ(MODBUS_STATUS_PROTOCOL_ERROR, proxy.readCoil(7, value));
   // The same 404 that means a protocol error for a register means a communication failure for the
   // identification list.
   EXPECT_EQ(MODBUS_STATUS_COMM_FAILURE, proxy.readDeviceIdentification(&id));
   EXPECT_EQ(MODBUS_STATUS_TIMEOUT, proxy.checkConnection());

   // Taken before the refused reads. Their status alone would prove little, since an agent's 404
   // gives a protocol error too; an unchanged count shows that nothing was sent.
   size_t asked = agent.countReceived(CMD_GET_PARAMETER);
   // Each of these would change the request if pasted in: "int16)" closes the argument list early,
   // "int16,x" adds an argument, and the last one would append a second metric name.
   for (const wchar_t *conversion : { L"int16)", L"int16,x", L"),Agent.Version(" })
   {
      EXPECT_EQ(MODBUS_STATUS_PROTOCOL_ERROR, proxy.readHoldingRegisters(7, conversion, value)) << conversion;
      EXPECT_EQ(MODBUS_STATUS_PROTOCOL_ERROR, proxy.readInputRegisters(7, conversion, value)) << conversion;
   }
   EXPECT_EQ(asked, agent.countReceived(CMD_GET_PARAMETER));
   EXPECT_TRUE(waitForDebugLine(L"conversion \"int16)\" of Modbus.HoldingRegister(127.0.0.1,502,1,7) refused"));
}

TEST(ModbusStatusText, NamesEveryStatus)
{
   EXPECT_STREQ(L"Success", GetModbusStatusText(MODBUS_STATUS_SUCCESS));
   EXPECT_STREQ(L"Communication failure", GetModbusStatusText(MODBUS_STATUS_COMM_FAILURE));
   EXPECT_STREQ(L"Protocol failure", GetModbusStatusText(MODBUS_STATUS_PROTOCOL_ERROR));
   EXPECT_STREQ(L"Timeout", GetModbusStatusText(MODBUS_STATUS_TIMEOUT));
   // A value outside the named statuses must still give a text.
   EXPECT_STREQ(L"Unknown", GetModbusStatusText(static_cast<ModbusOperationStatus>(4)));
}
