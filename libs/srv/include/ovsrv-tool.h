// The frame of the agent command-line tools: each tool does one agent
// request and hands its main routine to ExecuteServerCommandLineTool, which
// reads the options all these tools share (agent and proxy ports and secrets,
// encryption policy, time-outs, TLS tunnel and certificate pinning, debug
// output), loads the server key, connects to the agent directly, through a
// proxy agent or through a TLS tunnel it opens itself, and runs the tool's
// work on the connection.
//
// The shared secrets can also come from the environment, so they need not
// appear in the process list that every local user can read: when -s is not
// given, ORVANE_AGENT_SECRET holds the agent's secret, or
// ORVANE_AGENT_SECRET_FILE names a file whose first line is the secret; -S
// likewise falls back to ORVANE_PROXY_SECRET and ORVANE_PROXY_SECRET_FILE.
//
// Runs on the program's main thread; option parsing uses the process-wide
// getopt state.
#pragma once

#include <ovtypes.h>

#include <functional>

class AgentConnection;
class String;
typedef struct evp_pkey_st EVP_PKEY;

struct ServerCommandLineTool
{
   wchar_t **argv; // reordered as the option parser does: options first
   int argc;
   const wchar_t *toolName;  // shown by -v
   const wchar_t *usageText; // printed by -h before the common options
   const char *extraOptions; // the tool's own options in getopt form
   // Every option that is not a common one; false ends the run.
   std::function<bool(int option, const wchar_t *argument)> parseOption;
   // Given the number of arguments after the options; true when some are missing.
   std::function<bool(int argumentCount)> argumentsMissing;
   // The tool's work; its result is the program's exit code. serverKey may be null.
   std::function<int(AgentConnection *connection, int argc, wchar_t **argv, int firstArgument, EVP_PKEY *serverKey)> execute;
};

// The program's exit code: 3 when the run ends before a connection is tried
// (help, version, invalid options or arguments), 2 when the tunnel or the
// connection fails, otherwise the result of execute.
int ExecuteServerCommandLineTool(ServerCommandLineTool *tool);

// A secret that no option gave (secret still empty): the variable's value,
// or the first line of the file the second variable names. False, after
// printing why, when that file cannot be read.
bool ReadServerToolSecret(const char *variable, const char *fileVariable, String *secret);
