// The driver classes of the Dell library: FTOS switches (stack unit
// hardware description, ports placed by name, backup), OS10 switches
// (ports placed by name, backup and restore) and PowerConnect switches
// (ports numbered in slots of a fixed size, backup).
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_FTOS L"ndd.dell.ftos"
#define DEBUG_TAG_OS10 L"ndd.dell.os10"

class DellFTOSDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;
};

class DellOS10Driver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;
   bool isConfigRestoreSupported() override;
   bool restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                      const std::function<void(int, int)> &progress) override;
};

class PowerConnectDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool getStartupConfig(DeviceContext *context, ByteStream *output) override;
};

class WideRegex;

// Places every Ethernet interface whose name (or else description) the
// pattern matches: chassis, module and port from groups 1 to 3, or, with
// fixedChassis set, chassis 1 and module and port from groups 2 and 3.
void PlacePortsByName(InterfaceList *interfaces, const WideRegex &pattern, bool fixedChassis);
