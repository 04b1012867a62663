// The Oxidized stand-in of the module's tests (fake-oxidized.py) served
// over TLS on a kernel-chosen port of 127.0.0.1 with a certificate of a
// test CA made by openssl; it reads its node list from the server's route
// with the token given. The script it answers from and the requests it
// logged are files of its own folder; the process ends with the object.
#pragma once

#include <string>
#include <vector>

class OxidizedPeer
{
 public:
   // nodeSource: the URL of the server's "oxidized/nodes"; token: a bearer
   // token for it.
   OxidizedPeer(const std::string &nodeSource, const std::string &token);
   ~OxidizedPeer();
   OxidizedPeer(const OxidizedPeer &) = delete;
   OxidizedPeer &operator=(const OxidizedPeer &) = delete;

   int port() const { return m_port; }
   const std::string &caFile() const { return m_caFile; }
   // The script from now on (a JSON document as the peer's header tells).
   void script(const std::string &document) const;
   // The requests logged so far, oldest first, and a fresh log.
   std::vector<std::string> requests() const;
   void clearRequests() const;

 private:
   std::string m_folder;
   std::string m_caFile;
   int m_pid = -1;
   int m_port = 0;
};
