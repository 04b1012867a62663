// The ldap-utils commands the directory peers of the tests run, with a bind
// and an LDIF input, as an operator would.
#pragma once

#include "network-namespace.h"

#include <fstream>
#include <string>

// The input goes through a file of the peer's folder; true on success.
inline bool RunLdapTool(const std::string &command, const std::string &uri, const std::string &bindDn, const std::string &password,
                        const std::string &input, const std::string &folder)
{
   std::string file = folder + "/input.ldif";
   std::ofstream(file) << input;
   return RunQuietly(command + " -x -H " + uri + " -D '" + bindDn + "' -w '" + password + "' -f " + file);
}
