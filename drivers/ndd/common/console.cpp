// Runs commands on the device console: one whose output is collected, and
// the lines of a saved configuration.
#include "ndd-console.h"

#include <ovbytestream.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <ovstring.h>
#include <ovstrlist.h>

bool ReadCommandOutput(DeviceContext *context, const char *command, ByteStream *output)
{
   SSHInteractiveChannel *channel = context->getInteractiveSSH();
   if (channel == nullptr || !channel->execute(command))
      return false;
   channel->parseOutput(command, output);
   return true;
}

bool RestoreInConfigurationMode(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                const std::function<void(int, int)> &progress)
{
   SSHInteractiveChannel *channel = context->getInteractiveSSH();
   if (channel == nullptr)
   {
      error->append(L"Cannot open interactive SSH channel");
      return false;
   }
   StringList commands;
   PrepareConfigCommands(config, '!', &commands);
   return channel->applyConfiguration(commands, "configure terminal", "end", "write memory", error, progress);
}
