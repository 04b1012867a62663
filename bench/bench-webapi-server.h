// The web API server of the benchmarks that load it in their own process:
// its settings (a port the system chooses, the loopback address, the
// request threads) before it is initialised, and a day's bearer token for
// the benchmark's user.
#pragma once

#include <ovcore-kernel-config.h>
#include <ovcore-security-tokens.h>
#include <ovcore-sessions.h>

#include <string>

inline bool InitBenchWebApi(uint32_t requestThreads)
{
   g_serverConfig.setValue(L"/RESTAPI/Port", static_cast<uint32_t>(0));
   g_serverConfig.setValue(L"/RESTAPI/Address", L"localhost");
   g_serverConfig.setValue(L"/RESTAPI/ThreadPoolSize", requestThreads);
   return InitRestAPI();
}

// Empty when no token could be issued.
inline std::string IssueBenchToken(uint32_t userId, const wchar_t *description)
{
   auto descriptor = IssueAuthenticationToken(userId, 86400, TOKEN_TYPE_EPHEMERAL, description, 0);
   char text[AUTH_TOKEN_TEXT_SIZE];
   return (descriptor != nullptr) ? descriptor->token.toStringA(text) : "";
}
