// The shell commands the directory peers of the tests run: quietly, and the
// ldap-utils commands with a bind and an LDIF input, as an operator would.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

inline bool RunTestCommand(const std::string &command)
{
   return system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// The input goes through a file of the peer's folder; true on success.
inline bool RunLdapTool(const std::string &command, const std::string &uri, const std::string &bindDn, const std::string &password,
                        const std::string &input, const std::string &folder)
{
   std::string file = folder + "/input.ldif";
   std::ofstream(file) << input;
   return RunTestCommand(command + " -x -H " + uri + " -D '" + bindDn + "' -w '" + password + "' -f " + file);
}
