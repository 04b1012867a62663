// Configuration backup and restore of IOS-style devices over the
// interactive SSH channel: the listing from its first "!" line on, and a
// saved configuration fed back line by line in configuration mode.
#include "cisco.h"

#include <ndd-console.h>
#include <ovbytestream.h>

bool CiscoDeviceDriver::isConfigBackupSupported()
{
   return true;
}

bool CiscoDeviceDriver::isConfigRestoreSupported()
{
   return true;
}

bool CiscoDeviceDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadListingFrom(context, "show running-config", '!', output);
}

bool CiscoDeviceDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadListingFrom(context, "show startup-config", '!', output);
}

bool CiscoDeviceDriver::restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                      const std::function<void(int, int)> &progress)
{
   return RestoreInConfigurationMode(context, config, error, progress);
}
