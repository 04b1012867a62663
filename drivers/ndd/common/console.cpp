// Runs a command on the device console and collects what it printed.
#include "ndd-console.h"

#include <ovbytestream.h>
#include <ovsrv-ssh-interactive-channel.h>

bool ReadCommandOutput(DeviceContext *context, const char *command, ByteStream *output)
{
   SSHInteractiveChannel *channel = context->getInteractiveSSH();
   if (channel == nullptr || !channel->execute(command))
      return false;
   channel->parseOutput(command, output);
   return true;
}
