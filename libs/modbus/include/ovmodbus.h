// Additions to libmodbus, under its naming and conventions: the library's
// context first, -1 with errno set on failure (libmodbus error numbers, texts
// from modbus_strerror), debug output on standard output and standard error
// where the library itself writes it.
//
// String reads take registers as raw bytes (devices that keep text in
// registers); device identification is Read Device Identification (function
// 0x2B, MEI type 0x0E) over Modbus TCP.
//
// Thread-safety: as libmodbus, one thread per context.
#pragma once

#include <modbus/modbus.h>

#include <cstdint>

extern "C" {

typedef enum
{
   MODBUS_READ_DEVICE_ID_BASIC = 1,
   MODBUS_READ_DEVICE_ID_REGULAR = 2,
   MODBUS_READ_DEVICE_ID_EXTENDED = 3,
   MODBUS_READ_DEVICE_ID_SPECIFIC = 4
} modbus_read_device_id_code;

// The fixed part of the response and its objects one after another, each as
// object id (1 byte), value length (1 byte) and the value bytes.
typedef struct
{
   uint8_t conformity_level;
   uint8_t more_follows;
   uint8_t next_object_id;
   uint8_t object_count;
   uint8_t objects[246];
} modbus_device_id_response_t;

// Read nb holding (function 3) or input (function 4) registers from addr and
// copy their bytes as they came on the wire (high byte first) into dest,
// which must hold 2 * nb + 1 bytes; a NUL follows the last byte. Result: the
// number of registers read (0 with an empty text when nothing was sent and
// no error came), -1 on failure. Above 125 registers nothing is sent
// (error EMBMDATA, "Too many data").
int modbus_read_registers_as_string(modbus_t *ctx, int addr, int nb, char *dest);
int modbus_read_input_registers_as_string(modbus_t *ctx, int addr, int nb, char *dest);

// Sends Read Device Identification with the read code (1 to 4, else EINVAL)
// from object_id and fills dest from the response. An exception answer gives
// -1 with the error of its exception code. Result: the number of objects
// received, -1 on failure.
int modbus_read_device_id(modbus_t *ctx, int read_device_id_code, int object_id, modbus_device_id_response_t *dest);
}
