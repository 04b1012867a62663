// Error codes that agents return in VID_RCC of their replies, their texts,
// and their translation into the result codes that the server gives its own
// clients. The numbers are fixed by the agents and must never change.
//
// The list below is also the text table: it is searched from the top and its
// order is part of the interface. Code 937 is deliberately absent (it has no
// text), and ERR_PROCESSING is a status rather than an error, so it has no
// text either.
#pragma once

#include <cstdint>

// clang-format off
#define AGENT_ERROR_CODES(X) \
   X(ERR_SUCCESS, 0, L"Success") \
   X(ERR_UNKNOWN_COMMAND, 400, L"Unknown command") \
   X(ERR_AUTH_REQUIRED, 401, L"Authentication required") \
   X(ERR_ACCESS_DENIED, 403, L"Access denied") \
   X(ERR_UNKNOWN_METRIC, 404, L"Unknown metric") \
   X(ERR_UNSUPPORTED_METRIC, 406, L"Unsupported metric") \
   X(ERR_REQUEST_TIMEOUT, 408, L"Request timeout") \
   X(ERR_AUTH_FAILED, 440, L"Authentication failed") \
   X(ERR_ALREADY_AUTHENTICATED, 441, L"Already authenticated") \
   X(ERR_AUTH_NOT_REQUIRED, 442, L"Authentication not required") \
   X(ERR_INTERNAL_ERROR, 500, L"Internal error") \
   X(ERR_NOT_IMPLEMENTED, 501, L"Not implemented") \
   X(ERR_OUT_OF_RESOURCES, 503, L"Out of resources") \
   X(ERR_NOT_CONNECTED, 900, L"Not connected") \
   X(ERR_CONNECTION_BROKEN, 901, L"Connection broken") \
   X(ERR_BAD_RESPONSE, 902, L"Bad response") \
   X(ERR_IO_FAILURE, 903, L"I/O failure") \
   X(ERR_RESOURCE_BUSY, 904, L"Resource busy") \
   X(ERR_EXEC_FAILED, 905, L"External program execution failed") \
   X(ERR_ENCRYPTION_REQUIRED, 906, L"Encryption required") \
   X(ERR_NO_CIPHERS, 907, L"No acceptable ciphers") \
   X(ERR_INVALID_PUBLIC_KEY, 908, L"Invalid public key") \
   X(ERR_INVALID_SESSION_KEY, 909, L"Invalid session key") \
   X(ERR_CONNECT_FAILED, 910, L"Connect failed") \
   X(ERR_MALFORMED_COMMAND, 911, L"Malformed command") \
   X(ERR_SOCKET_ERROR, 912, L"Socket error") \
   X(ERR_BAD_ARGUMENTS, 913, L"Bad arguments") \
   X(ERR_SUBAGENT_LOAD_FAILED, 914, L"Subagent load failed") \
   X(ERR_FILE_OPEN_ERROR, 915, L"File open error") \
   X(ERR_FILE_STAT_FAILED, 916, L"Cannot read file metadata") \
   X(ERR_MEM_ALLOC_FAILED, 917, L"Memory allocation failed") \
   X(ERR_FILE_DELETE_FAILED, 918, L"File delete failed") \
   X(ERR_NO_SESSION_AGENT, 919, L"Session agent not available") \
   X(ERR_SERVER_ID_UNSET, 920, L"Server ID is not set") \
   X(ERR_NO_SUCH_INSTANCE, 921, L"No such instance") \
   X(ERR_OUT_OF_STATE_REQUEST, 922, L"Request is out of state") \
   X(ERR_ENCRYPTION_ERROR, 923, L"Encryption error") \
   X(ERR_MALFORMED_RESPONSE, 924, L"Malformed response") \
   X(ERR_INVALID_OBJECT, 925, L"Invalid object") \
   X(ERR_FILE_ALREADY_EXISTS, 926, L"File already exist") \
   X(ERR_FOLDER_ALREADY_EXISTS, 927, L"Folder already exist") \
   X(ERR_INVALID_SSH_KEY, 928, L"Invalid SSH key") \
   X(ERR_AGENT_DB_FAILURE, 929, L"Agent database failure") \
   X(ERR_INVALID_HTTP_REQUEST_CODE, 930, L"Invalid HTTP request code") \
   X(ERR_FILE_HASH_MISMATCH, 931, L"File hash mismatch") \
   X(ERR_FUNCTION_NOT_SUPPORTED, 932, L"Function not supported") \
   X(ERR_FILE_APPEND_POSSIBLE, 933, L"New data can be appended to existing file") \
   X(ERR_REMOTE_CONNECT_FAILED, 934, L"Connect to remote system failed") \
   X(ERR_SYSCALL_FAILED, 935, L"System API call failed") \
   X(ERR_TCP_PROXY_DISABLED, 936, L"TCP proxy function is disabled") \
   X(ERR_FILE_SIGNATURE_INVALID, 938, L"File signature verification failed") \
   X(ERR_PACKAGE_NOT_TRUSTED, 939, L"Package is not trusted") \
   X(ERR_PACKAGE_DOWNGRADE_NOT_ALLOWED, 940, L"Package downgrade is not allowed") \
   X(ERR_PROXY_AGENT_CONNECT_FAILED, 941, L"Cannot connect to proxy agent") \
   X(ERR_TLS_REQUIRED, 942, L"TLS connection required") \
   X(ERR_EXECUTION_TIME_LIMIT_EXCEEDED, 943, L"Command execution time limit exceeded") \
   X(ERR_FILE_TRANSFER_FAILED, 944, L"File transfer failed")
// clang-format on

enum AgentErrorCode : uint32_t
{
#define AGENT_ERROR_ENUM_ENTRY(name, code, text) name = code,
   AGENT_ERROR_CODES(AGENT_ERROR_ENUM_ENTRY)
#undef AGENT_ERROR_ENUM_ENTRY
   // Sent by the server side in an intermediate reply while bulk collected
   // data is still being processed.
   ERR_PROCESSING = 102
};

// Static text of an agent error code; "Unknown error code" for a code
// without one. Never free the result. Thread-safe.
const wchar_t *AgentErrorCodeToText(uint32_t code);

// Client result code (RCC_*) that reports the agent error code; codes
// without a closer match give RCC_AGENT_ERROR. Thread-safe.
uint32_t AgentErrorToRCC(uint32_t code);

// Agent error code of a failed key exchange (an OVCP_KEY_EXCHANGE_* result
// of SetupEncryptionContext), as both ends of the link report it. Thread-safe.
uint32_t AgentKeyExchangeError(uint32_t result);
