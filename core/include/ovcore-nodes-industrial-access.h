// How a node's industrial protocols are reached: the EtherNet/IP address,
// port and the identity the configuration poll read, and the Modbus TCP
// port and unit id.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex.
#pragma once

#include <cstdint>
#include <ovinetaddr.h>

// The unit id that asks a node for its own Modbus unit id.
constexpr uint16_t MODBUS_NODE_UNIT_ID = 0xFFFF;

// The EtherNet/IP identity a configuration poll read from the device.
struct CipIdentityFields
{
   uint16_t deviceType = 0;
   uint16_t status = 0;
   uint8_t state = 0;
   uint16_t vendorCode = 0;
};

struct NodeIndustrialAccess
{
   CipIdentityFields cip;
   uint16_t eipPort = 44818;
   InetAddress eipAddress;
   uint16_t modbusUnitId = 255;
   uint16_t modbusTcpPort = 502;
};
