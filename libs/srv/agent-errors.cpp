// Agent error codes: their texts, the client result codes they map to, and the agent error of a
// failed key exchange.
#include "ovsrv-agent-errors.h"

#include <ovcp-crypto.h>
#include <ovrcc.h>

namespace
{
struct AgentErrorText
{
   uint32_t code;
   const wchar_t *text;
};

constexpr AgentErrorText s_agentErrorTexts[] = {
#define AGENT_ERROR_TEXT_ROW(name, code, text) {code, text},
   AGENT_ERROR_CODES(AGENT_ERROR_TEXT_ROW)
#undef AGENT_ERROR_TEXT_ROW
};
}

const wchar_t *AgentErrorCodeToText(uint32_t code)
{
   for (const AgentErrorText &row : s_agentErrorTexts)
   {
      if (row.code == code)
         return row.text;
   }
   return L"Unknown error code";
}

uint32_t AgentErrorToRCC(uint32_t code)
{
   switch (code)
   {
      case ERR_SUCCESS:
         return RCC_SUCCESS;
      case ERR_ACCESS_DENIED:
      case ERR_FILE_SIGNATURE_INVALID:
         return RCC_AGENT_ACCESS_DENIED;
      case ERR_UNKNOWN_METRIC:
      case ERR_UNSUPPORTED_METRIC:
         return RCC_UNKNOWN_METRIC;
      case ERR_REQUEST_TIMEOUT:
         return RCC_TIMEOUT;
      case ERR_AUTH_FAILED:
      case ERR_ALREADY_AUTHENTICATED:
      case ERR_AUTH_NOT_REQUIRED:
      case ERR_CONNECTION_BROKEN:
         return RCC_COMM_FAILURE;
      case ERR_IO_FAILURE:
      case ERR_FILE_TRANSFER_FAILED:
         return RCC_IO_ERROR;
      case ERR_NO_SUCH_INSTANCE:
         return RCC_NO_SUCH_INSTANCE;
      case ERR_OUT_OF_STATE_REQUEST:
         return RCC_OUT_OF_STATE_REQUEST;
      case ERR_ENCRYPTION_ERROR:
         return RCC_ENCRYPTION_ERROR;
      case ERR_FILE_ALREADY_EXISTS:
         return RCC_FILE_ALREADY_EXISTS;
      case ERR_FOLDER_ALREADY_EXISTS:
         return RCC_FOLDER_ALREADY_EXISTS;
      case ERR_FILE_APPEND_POSSIBLE:
         return RCC_FILE_APPEND_POSSIBLE;
      case ERR_REMOTE_CONNECT_FAILED:
      case 937:  // has no name or text, yet reports the same failure
         return RCC_REMOTE_CONNECT_FAILED;
      case ERR_TCP_PROXY_DISABLED:
         return RCC_TCP_PROXY_DISABLED;
      case ERR_PACKAGE_NOT_TRUSTED:
         return RCC_PACKAGE_NOT_TRUSTED;
      case ERR_PACKAGE_DOWNGRADE_NOT_ALLOWED:
         return RCC_PACKAGE_DOWNGRADE_NOT_ALLOWED;
      case ERR_PROXY_AGENT_CONNECT_FAILED:
         return RCC_PROXY_AGENT_CONNECT_FAILED;
      case ERR_EXECUTION_TIME_LIMIT_EXCEEDED:
         return RCC_EXECUTION_TIME_LIMIT_EXCEEDED;
      default:
         return RCC_AGENT_ERROR;
   }
}

uint32_t AgentKeyExchangeError(uint32_t result)
{
   switch (result)
   {
      case OVCP_KEY_EXCHANGE_SUCCESS:
         return ERR_SUCCESS;
      case OVCP_KEY_EXCHANGE_NO_CIPHERS:
         return ERR_NO_CIPHERS;
      case OVCP_KEY_EXCHANGE_INVALID_PUBLIC_KEY:
         return ERR_INVALID_PUBLIC_KEY;
      case OVCP_KEY_EXCHANGE_INVALID_SESSION_KEY:
         return ERR_INVALID_SESSION_KEY;
      default:
         return ERR_INTERNAL_ERROR;
   }
}
