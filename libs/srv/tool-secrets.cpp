// Secrets of the agent tools from the environment: a value in the process
// list is readable by every local user, a variable or a file of the
// operator's is not.
#include "tool-settings.h"

#include <ovterminal.h>

#include <cstdlib>
#include <fstream>
#include <string>

// The file's first line, without its line end.
static bool ReadSecretFile(const char *path, String *secret)
{
   std::ifstream file(path, std::ios::binary);
   std::string line;
   if (!file.is_open() || (!std::getline(file, line) && !file.eof()))
      return false;
   if (!line.empty() && (line.back() == '\r'))
      line.pop_back();
   *secret = String(line.c_str());
   return true;
}

bool ReadServerToolSecret(const char *variable, const char *fileVariable, String *secret)
{
   if (!secret->isEmpty())
      return true;
   const char *value = getenv(variable);
   if ((value != nullptr) && (*value != 0))
   {
      *secret = String(value);
      return true;
   }
   const char *path = getenv(fileVariable);
   if ((path == nullptr) || (*path == 0))
      return true;
   if (ReadSecretFile(path, secret))
      return true;
   WriteToTerminalEx(L"Cannot read shared secret from file \"%hs\"\n", path);
   return false;
}

bool ReadServerToolSecretsFromEnvironment(ServerToolSettings *settings)
{
   bool agentSecretRead = ReadServerToolSecret("ORVANE_AGENT_SECRET", "ORVANE_AGENT_SECRET_FILE", &settings->secret);
   bool proxySecretRead = ReadServerToolSecret("ORVANE_PROXY_SECRET", "ORVANE_PROXY_SECRET_FILE", &settings->proxySecret);
   return agentSecretRead && proxySecretRead;
}
