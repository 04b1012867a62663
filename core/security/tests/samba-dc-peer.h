// A real Active Directory for the tests: a samba domain controller
// provisioned into a temporary folder and started inside the network
// namespace of a SilentSubnet, on an address of that subnet, so that its
// fixed ports (LDAP 389 among them) meet nothing on this host. Simple binds
// over plain LDAP are allowed. Started once per test program.
#pragma once

#include "silent-subnet.h"

#include <memory>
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

   std::unique_ptr<SilentSubnet> m_subnet;
   std::string m_namespace;
   std::string m_address;
   std::string m_folder;
   int m_pid = -1;
   std::string m_unavailable;
};
