// Weak stand-ins for the download and SSH channel handlers of the agent
// link, so the link builds and runs before agent-files.cpp and
// agent-channels.cpp are in the same tree; their definitions replace these
// at link time, after which this file goes. Compiled alone (a batch holding
// both definitions would not compile).
#include "ovsrv-agent-connection.h"

__attribute__((weak)) void AgentConnection::endDownload(bool)
{
}

__attribute__((weak)) void AgentConnection::onFileDownload(bool)
{
}

__attribute__((weak)) void AgentConnection::processFileData(OVCPMessage *msg)
{
   delete msg;
}

__attribute__((weak)) void AgentConnection::processFileTransferAbort(OVCPMessage *msg)
{
   delete msg;
}

__attribute__((weak)) void AgentConnection::processSSHChannelData(uint32_t, const void *, size_t, bool)
{
}
