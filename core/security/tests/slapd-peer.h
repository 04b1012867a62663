// A real directory for the tests: slapd in a temporary folder of its own,
// on free ports of 127.0.0.1, with a size limit of 50 for everyone but its
// administrator. It listens plain and, with a certificate from a CA made by
// the openssl command, as ldaps on 127.0.0.1 (which the certificate names)
// and on 127.0.0.2 (which it does not). The tests change entries with the
// ldap-utils commands, as an operator would.
#pragma once

#include <string>

class SlapdPeer
{
 public:
   static constexpr const char *BASE_DN = "dc=orv,dc=test";
   static constexpr const char *SYNC_DN = "cn=sync,dc=orv,dc=test";
   static constexpr const char *SYNC_PASSWORD = "sync-secret";

   // The directory holds the base, "ou=people" and "ou=groups" and the
   // entries of the LDIF text (loaded before the start).
   explicit SlapdPeer(const std::string &ldif);
   ~SlapdPeer();
   SlapdPeer(const SlapdPeer &) = delete;
   SlapdPeer &operator=(const SlapdPeer &) = delete;

   // Empty when the directory runs, else why it does not.
   const std::string &unavailable() const { return m_unavailable; }
   std::string plainUri() const;
   // ldaps on the address the certificate names, or on one it does not.
   std::string secureUri(bool namedAddress) const;
   const std::string &caFile() const { return m_caFile; }
   // Runs an ldap-utils command ("ldapmodify", "ldapdelete", "ldapmodrdn",
   // ...) as the administrator with the text as its input; true on success.
   bool run(const std::string &command, const std::string &input) const;
   // Stops the server; the folder stays until destruction.
   void stop();

 private:
   bool start();
   bool waitUntilServing() const;

   std::string m_folder;
   std::string m_caFile;
   int m_plainPort = 0;
   int m_securePort = 0;
   int m_pid = -1;
   std::string m_unavailable;
};
