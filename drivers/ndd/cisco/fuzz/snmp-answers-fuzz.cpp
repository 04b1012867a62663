// Feeds arbitrary SNMP answers to the Cisco drivers: the input picks a
// driver (its first byte) and then gives the device's objects as lines
// "<OID> <type> <value>" like the drivers' test fixtures (integer, gauge,
// string, octet with hex bytes, objectid, ipaddress), which an in-memory
// device answers GET and GETNEXT from. Each driver reads the device as
// the server would, and what it reports must hold together: every port a
// VLAN counts is there, and interface names end within their room.
#include "cisco.h"
#include "table-device.h"
#include "test-object.h"

#include <ovsrv-snmp-device-context.h>
#include <ovsrv-vlan.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <sstream>
#include <string>

namespace
{
NetworkDeviceDriver *Driver(uint8_t selector)
{
   static NetworkDeviceDriver *const drivers[] = {new CatalystDriver(),   new Cat2900Driver(),          new CiscoEswDriver(),
                                                  new CiscoFirepowerDriver(), new CiscoNexusDriver(), new CiscoSbDriver(),
                                                  new CiscoWirelessControllerDriver(), new CiscoC9800Driver(), new GenericCiscoDriver()};
   return drivers[selector % (sizeof(drivers) / sizeof(drivers[0]))];
}

bool IsNumber(const std::string &text, bool allowSign)
{
   size_t start = (allowSign && !text.empty() && (text[0] == '-')) ? 1 : 0;
   if ((text.size() <= start) || (text.size() - start > 9))
      return false;
   for (size_t i = start; i < text.size(); i++)
      if ((text[i] < '0') || (text[i] > '9'))
         return false;
   return true;
}

// The table device's own form of the line, or empty for one it cannot take.
std::string TableLine(const std::string &line)
{
   std::istringstream in(line);
   std::string oid, type, value;
   in >> oid >> type;
   std::getline(in >> std::ws, value);
   if (oid.empty() || (oid[0] == '#'))
      return std::string();
   if ((type == "integer") && IsNumber(value, true))
      return oid + " i " + value;
   if ((type == "gauge") && IsNumber(value, false))
      return oid + " u " + value;
   if (type == "string")
      return oid + " s " + value;
   if (type == "octet")
      return oid + " x " + value;
   if (type == "objectid")
      return oid + " o " + value;
   if (type == "ipaddress")
      return oid + " a " + value;
   return std::string();
}

void CheckVlans(const VlanList *vlans)
{
   for (int i = 0; (vlans != nullptr) && (i < vlans->size()); i++)
   {
      const VlanInfo *vlan = vlans->get(i);
      for (int j = 0; j < vlan->getNumPorts(); j++)
         if (vlan->getPort(j) == nullptr)
            abort();
   }
}

void CheckInterfaces(const InterfaceList *interfaces)
{
   for (int i = 0; (interfaces != nullptr) && (i < interfaces->size()); i++)
      if (wcsnlen(interfaces->get(i)->name, 256) >= 256)
         abort();
}

void ReadDevice(NetworkDeviceDriver *driver, DeviceContext *context, const SNMP_ObjectId &oid)
{
   std::shared_ptr<TestObject> node = TestObject::create(1);
   DriverData *data = nullptr;
   driver->isPotentialDevice(oid);
   driver->isDeviceSupported(context, oid);
   driver->analyzeDevice(context, oid, node.get(), &data);
   DeviceHardwareInfo hardware;
   memset(&hardware, 0, sizeof(hardware));
   driver->getHardwareInformation(context, node.get(), data, &hardware);
   std::unique_ptr<InterfaceList> interfaces(driver->getInterfaces(context, node.get(), data, true));
   CheckInterfaces(interfaces.get());
   std::unique_ptr<VlanList> vlans(driver->getVlans(context, node.get(), data));
   CheckVlans(vlans.get());
   delete driver->getBridgePorts(context, node.get(), data);
   delete driver->getForwardingDatabase(context, node.get(), data);
   driver->getClusterMode(context, node.get(), data);
   if (driver->isWirelessController(context, node.get(), data))
   {
      delete driver->getAccessPoints(context, node.get(), data);
      delete driver->getWirelessStations(context, node.get(), data);
   }
   delete driver->getRadioInterfaces(context, node.get(), data);
   delete data;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   TableDevice device;
   std::istringstream lines(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
   std::string line;
   while (std::getline(lines, line))
   {
      std::string tableLine = TableLine(line);
      if (!tableLine.empty())
         device.add(tableLine);
   }
   SnmpDeviceContext context(&device);
   ReadDevice(Driver(data[0]), &context, SNMP_ObjectId::parseA(".1.3.6.1.4.1.9.1.1"));
   return 0;
}
