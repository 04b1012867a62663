// Agent actions, with the output of the action streamed back while it runs.
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovstrlist.h>

#define COMMAND_OUTPUT_BUFFER_SIZE 4096

uint32_t AgentConnection::executeCommand(const wchar_t *action, const StringList &args, bool withOutput,
                                         void (*callback)(ActionCallbackEvent, const void *, void *), void *context, bool utf8Output)
{
   OVCPMessage *msg = createRequest(CMD_ACTION);
   msg->setField(VID_ACTION_NAME, action);
   msg->setField(VID_RECEIVE_OUTPUT, static_cast<int16_t>(withOutput ? 1 : 0));
   args.fillMessage(msg, VID_LIST_BASE, VID_NUM_ARGS);
   uint32_t rcc = executeRequest(msg);
   if (withOutput && (rcc == ERR_SUCCESS))
      rcc = receiveCommandOutput(msg->getId(), callback, context, utf8Output);
   delete msg;
   return rcc;
}

// An action may run far longer than a request, so each piece of output is
// given ten command time-outs; the callback always sees the end.
uint32_t AgentConnection::receiveCommandOutput(uint32_t requestId, void (*callback)(ActionCallbackEvent, const void *, void *),
                                               void *context, bool utf8Output)
{
   if (callback != nullptr)
      callback(ACE_CONNECTED, nullptr, context);

   uint32_t rcc = ERR_SUCCESS;
   bool endOfOutput = false;
   while (!endOfOutput)
   {
      OVCPMessage *output = waitForMessage(CMD_COMMAND_OUTPUT, requestId, m_commandTimeout * 10);
      if (output == nullptr)
      {
         rcc = ERR_REQUEST_TIMEOUT;
         break;
      }
      endOfOutput = output->isEndOfSequence();
      if (endOfOutput)
         rcc = output->getFieldAsUInt32(VID_RCC);
      if (output->isFieldExist(VID_MESSAGE) && (callback != nullptr))
      {
         if (utf8Output)
         {
            char text[COMMAND_OUTPUT_BUFFER_SIZE];
            callback(ACE_DATA, output->getFieldAsUtf8String(VID_MESSAGE, text, COMMAND_OUTPUT_BUFFER_SIZE), context);
         }
         else
         {
            wchar_t text[COMMAND_OUTPUT_BUFFER_SIZE];
            callback(ACE_DATA, output->getFieldAsString(VID_MESSAGE, text, COMMAND_OUTPUT_BUFFER_SIZE), context);
         }
      }
      delete output;
   }

   if (callback != nullptr)
      callback(ACE_DISCONNECTED, nullptr, context);
   return rcc;
}
