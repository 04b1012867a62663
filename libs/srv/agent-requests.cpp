// Single metric values, lists and tables read from the agent.
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovstrlist.h>
#include <ovtable.h>

#define LIST_STRINGS_BASE 0x10000000

uint32_t AgentConnection::executeNamedRequest(uint16_t code, const wchar_t *name, OVCPMessage **reply)
{
   OVCPMessage *msg = createRequest(code);
   msg->setField(VID_PARAMETER, name);
   uint32_t rcc = executeRequest(msg, reply);
   delete msg;
   return rcc;
}

uint32_t AgentConnection::getParameter(const wchar_t *name, wchar_t *buffer, size_t size)
{
   OVCPMessage *reply;
   uint32_t rcc = executeNamedRequest(CMD_GET_PARAMETER, name, &reply);
   if (rcc != ERR_SUCCESS)
      return rcc;
   if (reply->isFieldExist(VID_VALUE))
   {
      reply->getFieldAsString(VID_VALUE, buffer, size);
   }
   else
   {
      debugPrintf(3, L"Malformed response to CMD_GET_PARAMETER");
      rcc = ERR_MALFORMED_RESPONSE;
   }
   delete reply;
   return rcc;
}

uint32_t AgentConnection::getList(const wchar_t *name, StringList **list)
{
   *list = nullptr;
   OVCPMessage *reply;
   uint32_t rcc = executeNamedRequest(CMD_GET_LIST, name, &reply);
   if (rcc != ERR_SUCCESS)
      return rcc;
   *list = new StringList(*reply, LIST_STRINGS_BASE, VID_NUM_STRINGS);
   delete reply;
   return ERR_SUCCESS;
}

uint32_t AgentConnection::getTable(const wchar_t *name, Table **table)
{
   *table = nullptr;
   OVCPMessage *reply;
   uint32_t rcc = executeNamedRequest(CMD_GET_TABLE, name, &reply);
   if (rcc != ERR_SUCCESS)
      return rcc;
   *table = new Table(*reply);
   delete reply;
   return ERR_SUCCESS;
}
