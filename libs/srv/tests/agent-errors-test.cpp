// Agent error codes: the text and client result code of each, the numbers of named codes, and
// the agent error of each key exchange result.
#include <ovsrv-agent-errors.h>

#include <ovcp-crypto.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

struct AgentErrorCase
{
   uint32_t code;
   const wchar_t *text;
   uint32_t rcc;
};

TEST(AgentErrors, TextAndResultCodeOfEachCode)
{
   const AgentErrorCase cases[] = {
      {0, L"Success", RCC_SUCCESS},
      {400, L"Unknown command", RCC_AGENT_ERROR},
      {403, L"Access denied", RCC_AGENT_ACCESS_DENIED},
      {938, L"File signature verification failed", RCC_AGENT_ACCESS_DENIED},
      {404, L"Unknown metric", RCC_UNKNOWN_METRIC},
      {406, L"Unsupported metric", RCC_UNKNOWN_METRIC},
      {408, L"Request timeout", RCC_TIMEOUT},
      {440, L"Authentication failed", RCC_COMM_FAILURE},
      {441, L"Already authenticated", RCC_COMM_FAILURE},
      {442, L"Authentication not required", RCC_COMM_FAILURE},
      {901, L"Connection broken", RCC_COMM_FAILURE},
      {500, L"Internal error", RCC_AGENT_ERROR},
      {903, L"I/O failure", RCC_IO_ERROR},
      {944, L"File transfer failed", RCC_IO_ERROR},
      {905, L"External program execution failed", RCC_AGENT_ERROR},
      {906, L"Encryption required", RCC_AGENT_ERROR},
      {916, L"Cannot read file metadata", RCC_AGENT_ERROR},
      {921, L"No such instance", RCC_NO_SUCH_INSTANCE},
      {922, L"Request is out of state", RCC_OUT_OF_STATE_REQUEST},
      {923, L"Encryption error", RCC_ENCRYPTION_ERROR},
      {926, L"File already exist", RCC_FILE_ALREADY_EXISTS},
      {927, L"Folder already exist", RCC_FOLDER_ALREADY_EXISTS},
      {933, L"New data can be appended to existing file", RCC_FILE_APPEND_POSSIBLE},
      {934, L"Connect to remote system failed", RCC_REMOTE_CONNECT_FAILED},
      {937, L"Unknown error code", RCC_REMOTE_CONNECT_FAILED},
      {936, L"TCP proxy function is disabled", RCC_TCP_PROXY_DISABLED},
      {939, L"Package is not trusted", RCC_PACKAGE_NOT_TRUSTED},
      {940, L"Package downgrade is not allowed", RCC_PACKAGE_DOWNGRADE_NOT_ALLOWED},
      {941, L"Cannot connect to proxy agent", RCC_PROXY_AGENT_CONNECT_FAILED},
      {942, L"TLS connection required", RCC_AGENT_ERROR},
      {943, L"Command execution time limit exceeded", RCC_EXECUTION_TIME_LIMIT_EXCEEDED},
      {102, L"Unknown error code", RCC_AGENT_ERROR},
      {1, L"Unknown error code", RCC_AGENT_ERROR},
      {945, L"Unknown error code", RCC_AGENT_ERROR},
      {0xFFFFFFFF, L"Unknown error code", RCC_AGENT_ERROR},
   };
   for (const AgentErrorCase &c : cases)
   {
      EXPECT_STREQ(c.text, AgentErrorCodeToText(c.code)) << c.code;
      EXPECT_EQ(c.rcc, AgentErrorToRCC(c.code)) << c.code;
   }
}

TEST(AgentErrors, NamedCodesKeepTheirNumbers)
{
   EXPECT_EQ(102u, uint32_t(ERR_PROCESSING));
   EXPECT_EQ(911u, uint32_t(ERR_MALFORMED_COMMAND));
   EXPECT_EQ(944u, uint32_t(ERR_FILE_TRANSFER_FAILED));
}

TEST(AgentErrors, KeyExchangeResults)
{
   const std::pair<uint32_t, uint32_t> cases[] = {
      {OVCP_KEY_EXCHANGE_SUCCESS, ERR_SUCCESS},
      {OVCP_KEY_EXCHANGE_NO_CIPHERS, ERR_NO_CIPHERS},
      {OVCP_KEY_EXCHANGE_INVALID_PUBLIC_KEY, ERR_INVALID_PUBLIC_KEY},
      {OVCP_KEY_EXCHANGE_INVALID_SESSION_KEY, ERR_INVALID_SESSION_KEY},
      {OVCP_KEY_EXCHANGE_INTERNAL_ERROR, ERR_INTERNAL_ERROR},
      {1, ERR_INTERNAL_ERROR},
   };
   for (const auto &c : cases)
      EXPECT_EQ(AgentKeyExchangeError(c.first), c.second) << c.first;
}
