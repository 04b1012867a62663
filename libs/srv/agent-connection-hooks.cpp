// What a connection does with the agent's own messages when no subclass
// takes them: nothing, or a refusal where the agent waits for an answer.
#include "ovsrv-agent-connection.h"

#include <ovcp-fields.h>

void AgentConnection::onTrap(OVCPMessage *)
{
}

void AgentConnection::onSyslogMessage(const OVCPMessage &)
{
}

void AgentConnection::onWindowsEvent(const OVCPMessage &)
{
}

void AgentConnection::onDataPush(OVCPMessage *)
{
}

void AgentConnection::onFileMonitoringData(OVCPMessage *)
{
}

void AgentConnection::onSnmpTrap(OVCPMessage *)
{
}

void AgentConnection::onNotify(OVCPMessage *)
{
}

void AgentConnection::onDisconnect()
{
}

uint32_t AgentConnection::processCollectedData(OVCPMessage *)
{
   return ERR_NOT_IMPLEMENTED;
}

uint32_t AgentConnection::processBulkCollectedData(OVCPMessage *, OVCPMessage *)
{
   return ERR_NOT_IMPLEMENTED;
}

bool AgentConnection::processCustomMessage(OVCPMessage *)
{
   return false;
}

void AgentConnection::processTcpProxyData(uint32_t, const void *, size_t, bool)
{
}

void AgentConnection::getSshKeys(OVCPMessage *, OVCPMessage *response)
{
   response->setField(VID_RCC, static_cast<uint32_t>(ERR_NOT_IMPLEMENTED));
}

void AgentConnection::onBytesSent(uint64_t)
{
}

void AgentConnection::onBytesReceived(uint64_t)
{
}
