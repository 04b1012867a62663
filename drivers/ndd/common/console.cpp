// Runs commands on the device console: one whose output is collected, and
// the lines of a saved configuration.
#include "ndd-console.h"

#include <ovbytestream.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <ovstring.h>
#include <ovstrlist.h>

#include <cstring>

bool ReadCommandOutput(DeviceContext *context, const char *command, ByteStream *output)
{
   SSHInteractiveChannel *channel = context->getInteractiveSSH();
   if (channel == nullptr || !channel->execute(command))
      return false;
   channel->parseOutput(command, output);
   return true;
}

size_t FirstLineStartingWith(const uint8_t *text, size_t size, char marker)
{
   size_t offset = 0;
   while (offset < size && text[offset] != static_cast<uint8_t>(marker))
   {
      const void *lineFeed = memchr(text + offset, '\n', size - offset);
      if (lineFeed == nullptr)
         return 0;
      offset = static_cast<const uint8_t *>(lineFeed) - text + 1;
   }
   return (offset < size) ? offset : 0;
}

bool ReadListingFrom(DeviceContext *context, const char *command, char marker, ByteStream *output)
{
   ByteStream listing;
   if (!ReadCommandOutput(context, command, &listing))
      return false;
   size_t start = FirstLineStartingWith(listing.buffer(), listing.size(), marker);
   output->write(listing.buffer() + start, listing.size() - start);
   return true;
}

bool RestoreInConfigurationMode(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                const std::function<void(int, int)> &progress, char commentChar, const char *enterCommand,
                                const char *saveCommand, const std::function<void(StringList *)> &adjust)
{
   SSHInteractiveChannel *channel = context->getInteractiveSSH();
   if (channel == nullptr)
   {
      error->append(L"Cannot open interactive SSH channel");
      return false;
   }
   StringList commands;
   PrepareConfigCommands(config, commentChar, &commands);
   if (adjust)
      adjust(&commands);
   return channel->applyConfiguration(commands, enterCommand, "end", saveCommand, error, progress);
}
