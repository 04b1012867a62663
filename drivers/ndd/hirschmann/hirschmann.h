// The driver classes of the Hirschmann library: industrial switches with the
// classic firmware (ports named chassis/module/port) and with HiOS (ports
// named module/port). Both read their hardware identity from the vendor
// objects and back their configuration up over the console.
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once.
#pragma once

#include <ovsrvndd.h>

// What the two firmware families share: hints, backup and the hardware
// read; each names its own objects and port rule.
class HirschmannDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getVersion() const override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;

 protected:
   // Product name, version and serial number objects, in that order.
   bool readHardwareInformation(DeviceContext *context, const wchar_t *const objects[3], DeviceHardwareInfo *hwInfo);
};

class HirschmannClassicDriver : public HirschmannDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

class HirschmannHiOSDriver : public HirschmannDriver
{
 public:
   const wchar_t *getName() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};
