// A Modbus device's identification as the configuration polls of nodes and
// sensors read it: one read, told to the poll's session either way.
#pragma once

class ModbusTransport;
class NetObj;
struct ModbusDeviceIdentification;

// The device's Modbus identification, read for a configuration poll of the
// object with its debug lines and poller messages; false, reported, when
// the device gives none.
bool ReadModbusIdentificationForPoll(NetObj *object, ModbusTransport *transport, ModbusDeviceIdentification *identification);
