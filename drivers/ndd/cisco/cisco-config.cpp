// Configuration backup and restore of IOS-style devices over the
// interactive SSH channel: the listing from its first "!" line on, and a
// saved configuration fed back line by line in configuration mode.
#include "cisco.h"

#include <ndd-console.h>
#include <ovbytestream.h>

#include <cstring>

size_t ConfigurationStart(const uint8_t *text, size_t size)
{
   size_t offset = 0;
   while (offset < size && text[offset] != '!')
   {
      const void *lineFeed = memchr(text + offset, '\n', size - offset);
      if (lineFeed == nullptr)
         return 0;
      offset = static_cast<const uint8_t *>(lineFeed) - text + 1;
   }
   return (offset < size) ? offset : 0;
}

namespace
{
bool ReadConfiguration(DeviceContext *context, const char *command, ByteStream *output)
{
   ByteStream listing;
   if (!ReadCommandOutput(context, command, &listing))
      return false;
   size_t start = ConfigurationStart(listing.buffer(), listing.size());
   output->write(listing.buffer() + start, listing.size() - start);
   return true;
}
} // namespace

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
   return ReadConfiguration(context, "show running-config", output);
}

bool CiscoDeviceDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadConfiguration(context, "show startup-config", output);
}

bool CiscoDeviceDriver::restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                      const std::function<void(int, int)> &progress)
{
   return RestoreInConfigurationMode(context, config, error, progress);
}
