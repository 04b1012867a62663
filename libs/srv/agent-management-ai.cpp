// The AI tools an agent offers: their schema and running one of them.
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>

uint32_t AgentConnection::getAIKit(char **schema)
{
   *schema = nullptr;
   OVCPMessage *msg = createRequest(CMD_GET_AI_TOOLS);
   OVCPMessage *reply;
   uint32_t rcc = executeRequestKeepingReply(msg, &reply);
   delete msg;
   if (reply == nullptr)
   {
      if (rcc == ERR_REQUEST_TIMEOUT)
         debugPrintf(5, L"getAIKit: request timeout");
      return rcc;
   }

   if (rcc != ERR_SUCCESS)
   {
      debugPrintf(5, L"getAIKit: agent returned error %u (%ls)", rcc, AgentErrorCodeToText(rcc));
   }
   else
   {
      *schema = reply->getFieldAsUtf8String(VID_AI_TOOL_SCHEMA);
      if (*schema == nullptr)
      {
         debugPrintf(5, L"getAIKit: schema field missing in response");
         rcc = ERR_MALFORMED_RESPONSE;
      }
   }
   delete reply;
   return rcc;
}

uint32_t AgentConnection::executeAITool(const char *tool, const char *parameters, char **result, uint32_t *toolError)
{
   *result = nullptr;
   if (toolError != nullptr)
      *toolError = 0;

   OVCPMessage *msg = createRequest(CMD_EXECUTE_AI_TOOL);
   msg->setFieldFromUtf8String(VID_AI_TOOL_NAME, tool);
   msg->setFieldFromUtf8String(VID_AI_TOOL_PARAMETERS, parameters);
   OVCPMessage *reply;
   uint32_t rcc = executeRequestKeepingReply(msg, &reply);
   delete msg;
   if (reply == nullptr)
   {
      if (rcc == ERR_REQUEST_TIMEOUT)
         debugPrintf(5, L"executeAITool(%hs): request timeout", tool);
      return rcc;
   }

   // A failed run explains itself in its result text, so that is kept too.
   if (toolError != nullptr)
      *toolError = reply->getFieldAsUInt32(VID_AI_TOOL_ERROR);
   *result = reply->getFieldAsUtf8String(VID_AI_TOOL_RESULT);
   if (rcc != ERR_SUCCESS)
      debugPrintf(5, L"executeAITool(%hs): agent returned error %u (%ls)", tool, rcc, AgentErrorCodeToText(rcc));
   delete reply;
   return rcc;
}
