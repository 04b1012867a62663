// The dispatcher of a session's requests: the gates of login, encryption and
// the high-availability role, then the command table, the reporting server,
// the modules and, for a code nobody serves, RCC_NOT_IMPLEMENTED.
#include "client-command-table.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

namespace
{
bool PassesAuthenticationGate(uint16_t code)
{
   switch (code)
   {
   case CMD_LOGIN:
   case CMD_GET_SERVER_INFO:
   case CMD_REQUEST_ENCRYPTION:
   case CMD_GET_CONFIG_FOR_AGENT:
   case CMD_REGISTER_AGENT:
   case CMD_PREPARE_2FA_CHALLENGE:
   case CMD_VALIDATE_2FA_RESPONSE:
      return true;
   default:
      return false;
   }
}

bool PassesEncryptionGate(uint16_t code)
{
   return (code == CMD_GET_SERVER_INFO) || (code == CMD_REQUEST_ENCRYPTION) || (code == CMD_GET_CONFIG_FOR_AGENT) ||
          (code == CMD_REGISTER_AGENT);
}

// A standby node serves only what a client needs to learn where the active
// node is.
bool PassesStandbyGate(uint16_t code)
{
   if (!HAIsClusterMode() || IsServerFlagSet(AF_SERVER_INITIALIZED))
      return true;
   return (code == CMD_GET_SERVER_INFO) || (code == CMD_REQUEST_ENCRYPTION);
}

bool IsReportingServerCode(uint16_t code)
{
   return (code & 0xFF00) == 0x1100;
}
} // namespace

void ClientSession::processRequest(OVCPMessage *request)
{
   uint16_t code = request->getCode();
   wchar_t codeName[64];
   debugPrintf(6, L"Received message %ls", OVCPMessageCodeName(code, codeName));

   bool keptByModule = false;
   if (!isAuthenticated() && !PassesAuthenticationGate(code))
   {
      debugPrintf(6, L"Cannot process request: session is not authenticated");
   }
   else if (!isEncrypted() && !PassesEncryptionGate(code))
   {
      debugPrintf(6, L"Cannot process request: session is not encrypted");
      sendResult(request->getId(), RCC_OUT_OF_STATE_REQUEST);
   }
   else if (!PassesStandbyGate(code))
   {
      debugPrintf(6, L"Cannot process request: server is in standby role");
      OVCPMessage response(CMD_REQUEST_COMPLETED, request->getId());
      response.setField(VID_RCC, RCC_STANDBY_NODE);
      wchar_t activeServerAddress[256];
      HAGetActiveServerAddress(activeServerAddress, 256);
      response.setField(VID_ACTIVE_SERVER_ADDRESS, activeServerAddress);
      sendMessage(response);
   }
   else if (const ClientCommand *command = FindClientCommand(code))
   {
      command->invoke(this, *request);
   }
   else if (IsReportingServerCode(code))
   {
      forwardToReportingServer(request);
   }
   else
   {
      int result = CallModulesClientCommand(code, request, this);
      if (result == -1)
         sendResult(request->getId(), RCC_NOT_IMPLEMENTED);
      keptByModule = (result == 1);
   }

   if (!keptByModule)
      delete request;
   decPendingRequests();
}
