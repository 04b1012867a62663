// EtherNet/IP through a proxy agent, which offers the client library's
// operations as agent metrics and answers the identity as "name=value"
// lines.
#include "ovcore-comm-ethernetip.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtext.h>

#include <cwchar>

#define DEBUG_TAG L"dc.eip"

// The text after "name=" of the first line that starts so; null when none does.
static const wchar_t *AgentListValue(const StringList &lines, const wchar_t *name)
{
   size_t length = wcslen(name);
   for (const wchar_t *line : lines)
   {
      if (!wcsncmp(line, name, length) && (line[length] == L'='))
         return line + length + 1;
   }
   return nullptr;
}

// Unsigned decimal, cut to the field's width by the caller; 0 when missing.
static unsigned long AgentListNumber(const StringList &lines, const wchar_t *name)
{
   const wchar_t *value = AgentListValue(lines, name);
   return (value != nullptr) ? wcstoul(value, nullptr, 10) : 0;
}

static CIP_Identity *IdentityFromAgentList(const StringList &lines)
{
   const wchar_t *name = AgentListValue(lines, L"productName");
   if (name == nullptr)
      name = L"";
   CIP_Identity *identity = CIP_CreateIdentity(name, wcslen(name));
   if (identity == nullptr)
      return nullptr;
   identity->vendor = static_cast<uint16_t>(AgentListNumber(lines, L"vendor"));
   identity->deviceType = static_cast<uint16_t>(AgentListNumber(lines, L"deviceType"));
   identity->productCode = static_cast<uint16_t>(AgentListNumber(lines, L"productCode"));
   identity->productRevisionMajor = static_cast<uint8_t>(AgentListNumber(lines, L"productRevisionMajor"));
   identity->productRevisionMinor = static_cast<uint8_t>(AgentListNumber(lines, L"productRevisionMinor"));
   identity->serialNumber = static_cast<uint32_t>(AgentListNumber(lines, L"serialNumber"));
   const wchar_t *address = AgentListValue(lines, L"ipAddress");
   if (address != nullptr)
      identity->ipAddress = InetAddress::parse(address);
   identity->tcpPort = static_cast<uint16_t>(AgentListNumber(lines, L"tcpPort"));
   identity->protocolVersion = static_cast<uint16_t>(AgentListNumber(lines, L"protocolVersion"));
   identity->status = static_cast<uint16_t>(AgentListNumber(lines, L"status"));
   identity->state = static_cast<uint8_t>(AgentListNumber(lines, L"state"));
   return identity;
}

CIP_Identity *EIP_ListIdentityViaProxy(AgentConnection *connection, const InetAddress &address, uint16_t port, EIP_Status *status)
{
   wchar_t addressText[MAX_IP_ADDR_TEXT_LEN];
   address.toString(addressText);
   String query = String::format(L"EtherNetIP.ListIdentity(%ls,%u)", addressText, static_cast<uint32_t>(port));
   StringList *lines = nullptr;
   uint32_t rcc = connection->getList(query, &lines);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"EIP_ListIdentityViaProxy(%ls:%d): agent request failed (error %u)", addressText,
                      static_cast<int>(port), rcc);
      *status = EIP_Status::callFailure((rcc == ERR_REQUEST_TIMEOUT) ? EIP_CALL_TIMEOUT : EIP_CALL_COMM_ERROR);
      return nullptr;
   }
   CIP_Identity *identity = IdentityFromAgentList(*lines);
   delete lines;
   *status = EIP_Status::success();
   ovlog_debug_tag(DEBUG_TAG, 5, L"EIP_ListIdentityViaProxy(%ls:%d): identity retrieved successfully", addressText, static_cast<int>(port));
   return identity;
}

// Agents fill 256 characters, whatever the caller's buffer holds.
static constexpr size_t EIP_AGENT_VALUE_SIZE = 256;

DataCollectionError GetEtherNetIPAttributeViaProxy(AgentConnection *connection, const InetAddress &address, uint16_t port,
                                                   const wchar_t *symbolicPath, wchar_t *buffer, size_t size)
{
   wchar_t addressText[MAX_IP_ADDR_TEXT_LEN];
   address.toString(addressText);
   String query = String::format(L"EtherNetIP.Attribute(%ls,%u,%ls)", addressText, static_cast<uint32_t>(port), symbolicPath);
   wchar_t value[EIP_AGENT_VALUE_SIZE];
   uint32_t rcc = connection->getParameter(query, value, EIP_AGENT_VALUE_SIZE);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"GetEtherNetIPAttributeViaProxy(%ls:%d, %ls): agent request failed (error %u)", addressText,
                      static_cast<int>(port), symbolicPath, rcc);
      return DCE_COMM_ERROR;
   }
   wcslcpy(buffer, value, size);
   return DCE_SUCCESS;
}
