// What one run of an agent command-line tool was asked for, read from the
// common options (and the environment, for the secrets).
#pragma once

#include "ovsrv-outbound-tunnel.h"
#include "ovsrv-tool.h"

#include <ovstring.h>

#define TOOL_DEFAULT_AGENT_PORT 4700
#define TOOL_PROXY_ADDRESS_SIZE 64

struct ServerToolSettings
{
   uint16_t agentPort = TOOL_DEFAULT_AGENT_PORT;
   uint16_t proxyPort = TOOL_DEFAULT_AGENT_PORT;
   wchar_t keyFile[MAX_PATH] = L"";
   int encryptionPolicy = 2;
   uint32_t commandTimeout = 5000;     // ms
   uint32_t connectionTimeout = 30000; // ms
   uint32_t connectionRetries = 0;
   String secret; // empty: none
   String proxySecret;
   bool useProxy = false;
   wchar_t proxyAddress[TOOL_PROXY_ADDRESS_SIZE] = L"";
   bool useTunnel = false;
   bool pinFingerprint = false;
   uint8_t expectedFingerprint[AGENT_CERTIFICATE_FINGERPRINT_SIZE] = {};
   int firstArgument = 0; // index in the tool's argv of the first argument after the options
};

// Reads every option of the tool's argv into settings (reordering argv as
// getopt does), printing help, version and the error of each invalid option.
// False when the run ends here.
bool ReadServerToolOptions(ServerCommandLineTool *tool, ServerToolSettings *settings);

// Fills the secrets that no option gave from the environment. False, after
// printing why, when a named secret file cannot be read.
bool ReadServerToolSecretsFromEnvironment(ServerToolSettings *settings);
