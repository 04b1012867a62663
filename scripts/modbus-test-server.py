#!/usr/bin/python3
"""A Modbus TCP device for tests, served by pymodbus on 127.0.0.1.

    modbus-test-server.py <port> <ready-file>

Writes "ready" into <ready-file> once it listens. Unit 1 is the whole device,
and so is unit 255, the unit id a sensor uses unless told otherwise; unit 2
has the same registers but refuses device identification on the regular
level (answers the basic level only), as some devices do. Requests to any
other unit are never answered, so a reader runs into its time-out.

Unit 1, 2 and 255 data (addresses start at 0):
  holding registers  0: 1234  1: 0xFFFE (-2 as int16)  2-3: 100000 (uint32)
                     4-5: 3.5 (float)  10-16: "Orvane PLC 01" (then a NUL)
                     20-23: -5000000000 (int64)  24-27: -0.125 (double)
  input registers    0: 42  10-13: "Sensor 7" (8 bytes)
  coils              0: on  1: off
  discrete inputs    0: off 1: on
  identification     objects 0-6 (see IDENTITY), on the basic level 0-2
Anything past address 199 is an illegal data address.
"""
import asyncio
import struct
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.device import ModbusDeviceIdentification
from pymodbus.mei_message import ReadDeviceInformationRequest
from pymodbus.pdu import ModbusExceptions
from pymodbus.server import StartAsyncTcpServer

IDENTITY = {
    0x00: "Orvane Test Devices",
    0x01: "OTD-PLC-1",
    0x02: "1.4.2",
    0x03: "http://devices.invalid/",
    0x04: "Test PLC",
    0x05: "PLC-1 Mk II",
    0x06: "modbus-test-server",
}
REGULAR_LEVEL = 2
SIZE = 200


def text_registers(text):
    data = text.encode("ascii")
    if len(data) % 2:
        data += b"\0"
    return list(struct.unpack(">%dH" % (len(data) // 2), data))


def registers(values):
    block = [0] * SIZE
    for address, words in values.items():
        block[address:address + len(words)] = words
    return ModbusSequentialDataBlock(0, block)


def bits(values):
    return ModbusSequentialDataBlock(0, values + [0] * (SIZE - len(values)))


def device():
    return ModbusSlaveContext(
        hr=registers({
            0: [1234, 0xFFFE],
            2: list(struct.unpack(">2H", struct.pack(">I", 100000))),
            4: list(struct.unpack(">2H", struct.pack(">f", 3.5))),
            10: text_registers("Orvane PLC 01"),
            20: list(struct.unpack(">4H", struct.pack(">q", -5000000000))),
            24: list(struct.unpack(">4H", struct.pack(">d", -0.125))),
        }),
        ir=registers({0: [42], 10: text_registers("Sensor 7")}),
        co=bits([1, 0]),
        di=bits([0, 1]),
        zero_mode=True,
    )


def refuse_regular_level_where_asked():
    answer = ReadDeviceInformationRequest.execute

    def execute(self, context):
        if getattr(context, "basic_identification_only", False) and self.read_code == REGULAR_LEVEL:
            return self.doException(ModbusExceptions.IllegalValue)
        return answer(self, context)

    ReadDeviceInformationRequest.execute = execute


async def serve(port, ready_file):
    basic_only = device()
    basic_only.basic_identification_only = True
    context = ModbusServerContext(slaves={1: device(), 2: basic_only, 255: device()}, single=False)
    server = await StartAsyncTcpServer(
        context=context,
        identity=ModbusDeviceIdentification(info=IDENTITY),
        address=("127.0.0.1", port),
        defer_start=True,
        ignore_missing_slaves=True,
    )
    serving = asyncio.ensure_future(server.serve_forever())
    await server.serving
    with open(ready_file, "w", encoding="ascii") as ready:
        ready.write("ready\n")
    await serving


if __name__ == "__main__":
    refuse_regular_level_where_asked()
    asyncio.run(serve(int(sys.argv[1]), sys.argv[2]))
