// The hardware and software columns of a data export's object inventory:
// nodes give their identity and inventory, mobile devices, access points
// and sensors what they know of their make; every other class leaves them
// empty. A serial number identifies a device, so an anonymised export
// leaves it out.
#include "data-export-inventory.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"

#include <ovsrvndd.h>

namespace
{
// Gathers an object's make and software as a fixed row of texts, which the enumerators index from
// HARDWARE_TYPE at 0 to HYPERVISOR_TYPE at 13. ReadInventoryColumns starts with empty texts and
// picks a reader by object class: ReadNode for nodes, ReadMake for the three device kinds, which
// share three getters. Anonymising comes last, on the finished row. The order here is the order of
// the columns in InventoryColumns, so a new column needs a place in both.
enum Column
{
   HARDWARE_TYPE,
   HARDWARE_SUBTYPE,
   VENDOR,
   MODEL,
   PRODUCT_CODE,
   HARDWARE_VERSION,
   SERIAL_NUMBER,
   SNMP_OBJECT_ID,
   PLATFORM,
   OS_NAME,
   OS_VERSION,
   AGENT_VERSION,
   DRIVER,
   HYPERVISOR_TYPE
};

// The type is the index into the table. Type 2 gives "virtual", while 0 and values past the end,
// such as 5, give an empty text.
const wchar_t *NodeTypeText(uint32_t type)
{
   static const wchar_t *const texts[] = {L"", L"physical", L"virtual", L"controller", L"container"};
   return (type < sizeof(texts) / sizeof(texts[0])) ? texts[type] : L"";
}

// Works like NodeTypeText, but a class past the end of the table falls back to "other": 7 gives
// "co2" and 12 gives "other".
const wchar_t *SensorClassText(uint32_t deviceClass)
{
   static const wchar_t *const texts[] = {L"other",       L"ups",      L"water_meter", L"electricity_meter",
                                          L"temperature", L"humidity", L"temperature_humidity",
                                          L"co2",         L"power_supply", L"current", L"water_leak", L"smoke"};
   return (deviceClass < sizeof(texts) / sizeof(texts[0])) ? texts[deviceClass] : L"other";
}

void ReadNode(const Node &node, InventoryColumns *columns)
{
   InventoryColumns &c = *columns;
   c[HARDWARE_TYPE] = NodeTypeText(node.getNodeType());
   c[HARDWARE_SUBTYPE] = node.getNodeSubType();
   c[VENDOR] = node.getVendor();
   c[MODEL] = node.getProductName();
   c[PRODUCT_CODE] = node.getProductCode();
   c[HARDWARE_VERSION] = node.getProductVersion();
   c[SERIAL_NUMBER] = node.getSerialNumber();
   SNMP_ObjectId oid = node.getSnmpObjectId();
   // An invalid identifier leaves the column empty instead of being written out as text.
   if (oid.isValid())
      c[SNMP_OBJECT_ID] = oid.toString();
   c[PLATFORM] = node.getPlatformName();
   c[AGENT_VERSION] = node.getAgentVersion();
   // A node may have no driver, so the pointer is tested before its name is read.
   if (const NetworkDeviceDriver *driver = node.getDriver())
      c[DRIVER] = driver->getName();
   c[HYPERVISOR_TYPE] = node.getHypervisorType();
}

// The two overloads let ReadMake treat getters of either string type alike. The result is a
// reference, so callers assign it within the same statement, while a temporary argument still
// lives.
const String &Text(const String &text)
{
   return text;
}

const String &Text(const SharedString &text)
{
   return text.str();
}

// Mobile devices, access points and sensors name their make alike.
template <typename Device> void ReadMake(const Device &device, InventoryColumns *columns)
{
   (*columns)[VENDOR] = Text(device.getVendor());
   (*columns)[MODEL] = Text(device.getModel());
   (*columns)[SERIAL_NUMBER] = Text(device.getSerialNumber());
}
} // namespace

InventoryColumns ReadInventoryColumns(const NetObj &object, bool anonymize)
{
   InventoryColumns columns;
   // The class decides the static_cast below, which has no check of its own, so each case must
   // name the type that belongs to its class.
   switch (object.getObjectClass())
   {
      case OBJECT_NODE:
         ReadNode(static_cast<const Node &>(object), &columns);
         break;
      case OBJECT_MOBILEDEVICE:
      {
         const auto &device = static_cast<const MobileDevice &>(object);
         ReadMake(device, &columns);
         columns[OS_NAME] = Text(device.getOsName());
         columns[OS_VERSION] = Text(device.getOsVersion());
         break;
      }
      case OBJECT_ACCESSPOINT:
         ReadMake(static_cast<const AccessPoint &>(object), &columns);
         break;
      case OBJECT_SENSOR:
      {
         const auto &sensor = static_cast<const Sensor &>(object);
         columns[HARDWARE_TYPE] = SensorClassText(sensor.getDeviceClass());
         ReadMake(sensor, &columns);
         break;
      }
      default:
         break;
   }
   // Clearing the column after the switch covers each class at once, including one that is added
   // later.
   if (anonymize)
      columns[SERIAL_NUMBER] = String();
   return columns;
}
