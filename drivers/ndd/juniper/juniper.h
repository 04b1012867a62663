// The driver classes of the Juniper library: Junos routers and switches
// (chassis port places, internal service interfaces, VLANs from three
// sources, configuration backup over NETCONF with a command-line fallback
// and restore over NETCONF) and NetScreen firewalls (interfaces from the
// vendor interface table).
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_JUNIPER L"ndd.juniper"

class JuniperDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   int getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   bool isLldpRemTableUsingIfIndex(const NObject *node, DriverData *driverData) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
   bool isConfigBackupSupported() override;
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override;
   bool isConfigRestoreSupported() override;
   bool restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                      const std::function<void(int, int)> &progress) override;
};

class NetscreenDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

// Space, tab, carriage return or line feed.
inline bool IsBlank(uint8_t c)
{
   return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Cuts a last line such as "{master:0}" (braces, no space, more than two
// characters) and the white space before it, ending the text with one line
// feed; other text is left as it is.
void RemoveTrailingStatusLine(ByteStream *output);

// VLANs of the dot1q static table whose port lists are decimal text
// ("1,2,3"); null when a walk fails. *binary tells when the lists are bytes
// instead, in which case nothing is read.
VlanList *ReadDot1qTextVlans(SNMP_Transport *transport, bool *binary);
