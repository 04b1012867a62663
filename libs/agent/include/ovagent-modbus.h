// Modbus TCP helpers shared by the server and its agents: one connection per
// operation, register reads converted to text by a conversion code, and the
// meaning of libmodbus error numbers.
//
// Conversion codes (empty means uint16): "int16", "uint16", "int32",
// "uint32", "int64", "uint64" (decimal), "float", "double" (IEEE 754), each
// taking as many registers as it has bytes / 2, the first register holding
// the highest bytes; "string<n>" reads n registers (1 to 125) as text up to
// its first NUL byte.
//
// Thread-safety: the functions keep no state; a context is used by one
// thread at a time.
#pragma once

#include <ovinetaddr.h>

#include <modbus/modbus.h>

#include <cstddef>
#include <cstdint>
#include <functional>

// An operation on an open connection: the libmodbus context (its unit id set),
// the device address as text, the port and the unit id; its result is passed
// through.
typedef std::function<int(modbus_t *context, const char *address, uint16_t port, uint16_t unitId)> ModbusOperation;

// Connects to the device, runs the operation and closes the connection. When
// no connection can be made, failureStatus is returned and errno tells why.
int ModbusExecute(const InetAddress &address, uint16_t port, uint16_t unitId, const ModbusOperation &operation, int failureStatus);

// Whether a Modbus TCP connection to the device can be opened.
bool ModbusCheckConnection(const InetAddress &address, uint16_t port, uint16_t unitId);

// Reads the holding or input registers at the address that the conversion
// needs and writes their value as text into value (size in characters, cut
// to fit). Result: the number of registers read (> 0), -1 with errno set on
// failure (EINVAL for an unknown conversion code).
int ModbusReadHoldingRegisters(modbus_t *context, int address, const wchar_t *conversion, wchar_t *value, size_t size);
int ModbusReadInputRegisters(modbus_t *context, int address, const wchar_t *conversion, wchar_t *value, size_t size);

// Whether the error number means that the device has no such data (illegal
// function, address or value), or that the conversion code is unknown.
bool ModbusIsDataUnavailableError(int errorNumber);
