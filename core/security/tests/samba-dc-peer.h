// A real Active Directory for the tests: a samba domain controller
// provisioned into a temporary folder and started inside a network
// namespace of the test's own, on the namespace's peer address, so that its
// fixed ports (LDAP 389 among them) meet nothing on this host. Simple binds
// over plain LDAP are allowed. Started once per test program.
#pragma once

#include "network-namespace.h"

#include <string>

class SambaDomainController
{
 public:
   static constexpr const char *BASE_DN = "DC=orv,DC=test";
   static constexpr const char *ADMIN_DN = "CN=Administrator,CN=Users,DC=orv,DC=test";
   static constexpr const char *ADMIN_PASSWORD = "Adm1n-Passw0rd!";

   SambaDomainController();
   ~SambaDomainController();
   SambaDomainController(const SambaDomainController &) = delete;
   SambaDomainController &operator=(const SambaDomainController &) = delete;

   // Empty when the controller serves, else exactly why it does not.
   const std::string &unavailable() const { return m_unavailable; }
   std::string uri() const;
   // Runs an ldap-utils command as the administrator with the text as input.
   bool run(const std::string &command, const std::string &input) const;

 private:
   bool provision();
   bool start();
   void stop();

   NetworkNamespace m_namespace;
   std::string m_folder;
   int m_pid = -1;
   std::string m_unavailable;
};
