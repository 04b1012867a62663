// slapd for the tests: configuration, certificates and entries written into a temporary folder,
// the server started in the foreground on free ports and stopped by its process id.
#include "slapd-peer.h"

#include "ldap-tool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{
// Written into slapd.conf as rootdn and rootpw and used again by run(), so the two sides match by
// construction.
const char ADMIN_DN[] = "cn=admin,dc=orv,dc=test";
const char ADMIN_PASSWORD[] = "admin-secret";

// A port nobody holds at this moment; slapd takes it right after, and a
// start that loses it to another program is tried again with new ports.
int FreePort()
{
   // The port in the zeroed address is 0, which lets the kernel choose a free one; getsockname
   // then reads which it was. If any step fails the result is 0.
   int s = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t size = sizeof(address);
   int port = 0;
   if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
       getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0)
      port = ntohs(address.sin_port);
   // The port must be released before slapd can bind it. Nothing ever connected to it, so no
   // lingering connection keeps it occupied.
   close(s);
   return port;
}

void WriteFile(const std::string &path, const std::string &text)
{
   // The temporary stream is closed at the end of the statement, so the file is complete before a
   // command reads it.
   std::ofstream(path) << text;
}

// A CA and a server certificate for 127.0.0.1 only, so that the same
// server on 127.0.0.2 shows a certificate that does not name it.
bool MakeCertificates(const std::string &folder)
{
   std::string ca = folder + "/ca";
   std::string server = folder + "/server";
   // The name goes in when the CA signs, since "openssl x509 -req" does not by default take
   // extensions over from the request.
   WriteFile(folder + "/san.ext", "subjectAltName=IP:127.0.0.1\n");
   // Three steps, each needing the files of the one before: a self-signed CA, a key and request
   // for the server, then the request signed by the CA. The first failure ends the chain. The keys
   // have no passphrase (-nodes), so slapd can start unattended.
   return RunQuietly("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=orvane-test-ca -keyout " + ca + ".key -out " + ca +
                     ".pem") &&
          RunQuietly("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + server + ".key -out " + server + ".csr") &&
          RunQuietly("openssl x509 -req -days 2 -in " + server + ".csr -CA " + ca + ".pem -CAkey " + ca + ".key -CAcreateserial -extfile " +
                     folder + "/san.ext -out " + server + ".pem");
}

std::string Configuration(const std::string &folder)
{
   // The size limits let a search return at most 50 entries at once, while one that asks for pages
   // can go through all of them. A client that does not page therefore fails on a larger
   // directory. The rootdn is exempt from such limits, so a test of them has to bind as somebody
   // else.
   return "include /etc/ldap/schema/core.schema\n"
          "include /etc/ldap/schema/cosine.schema\n"
          "include /etc/ldap/schema/inetorgperson.schema\n"
          "modulepath /usr/lib/ldap\n"
          "moduleload back_mdb\n"
          "pidfile " +
          folder +
          "/slapd.pid\n"
          "TLSCACertificateFile " +
          folder +
          "/ca.pem\n"
          "TLSCertificateFile " +
          folder +
          "/server.pem\n"
          "TLSCertificateKeyFile " +
          folder +
          "/server.key\n"
          "sizelimit size.soft=50 size.hard=50 size.prtotal=unlimited\n"
          "database mdb\n"
          "maxsize 1073741824\n"
          "suffix \"dc=orv,dc=test\"\n"
          "rootdn \"" +
          std::string(ADMIN_DN) +
          "\"\n"
          "rootpw " +
          ADMIN_PASSWORD +
          "\n"
          "directory " +
          folder + "/db\n";
}

std::string BaseEntries()
{
   // Parents stand before their children, as slapadd adds entries in the order of the file. The
   // text ends with an empty line, the separator of LDIF, so that the caller's entries can be
   // appended directly.
   return std::string("dn: dc=orv,dc=test\nobjectClass: dcObject\nobjectClass: organization\no: orv\ndc: orv\n\n"
                      "dn: ou=people,dc=orv,dc=test\nobjectClass: organizationalUnit\nou: people\n\n"
                      "dn: ou=groups,dc=orv,dc=test\nobjectClass: organizationalUnit\nou: groups\n\n"
                      "dn: ") +
          SlapdPeer::SYNC_DN +
          "\nobjectClass: organizationalRole\nobjectClass: simpleSecurityObject\ncn: sync\nuserPassword: " + SlapdPeer::SYNC_PASSWORD +
          "\n\n";
}
} // namespace

// Prepares everything on disk before the server runs. Each failure leaves its reason in
// m_unavailable and returns; the destructor handles a half-made object, as it checks the folder
// and the pid separately.
SlapdPeer::SlapdPeer(const std::string &ldif)
{
   char pattern[] = "/tmp/orvane-slapd-XXXXXX";
   if (mkdtemp(pattern) == nullptr)
   {
      m_unavailable = "no temporary folder";
      return;
   }
   m_folder = pattern;
   m_caFile = m_folder + "/ca.pem";
   if (!RunQuietly("command -v slapd") || !RunQuietly("command -v slapadd") || !RunQuietly("command -v ldapmodify"))
   {
      m_unavailable = "slapd or ldap-utils is not installed (scripts/setup-debian.sh installs them)";
      return;
   }
   if (!MakeCertificates(m_folder))
   {
      m_unavailable = "the openssl command could not make the certificates";
      return;
   }
   WriteFile(m_folder + "/slapd.conf", Configuration(m_folder));
   WriteFile(m_folder + "/entries.ldif", BaseEntries() + ldif);
   // slapd does not create its database folder, so that is made first. slapadd writes the database
   // files directly, which is why the entries are loaded before the server starts.
   if (!RunQuietly("mkdir " + m_folder + "/db && slapadd -q -f " + m_folder + "/slapd.conf -l " + m_folder + "/entries.ldif"))
   {
      m_unavailable = "slapadd refused the entries (see " + m_folder + "/entries.ldif)";
      return;
   }
   // start() picks new ports each time, so a port lost to another program costs one attempt and
   // not the whole run.
   for (int attempt = 0; attempt < 3; attempt++)
      if (start())
         return;
   m_unavailable = "slapd did not start (see " + m_folder + "/slapd.log)";
}

SlapdPeer::~SlapdPeer()
{
   stop();
   if (!m_folder.empty())
      RunQuietly("rm -rf " + m_folder);
}

bool SlapdPeer::start()
{
   // Both ports must be set before the URLs are built, since plainUri() and secureUri() read them
   // from the members.
   m_plainPort = FreePort();
   m_securePort = FreePort();
   // One server listens on three URLs. The two secure ones share a port number and differ in the
   // address, which is what makes the certificate fit one and not the other.
   std::string urls = plainUri() + "/ " + secureUri(true) + "/ " + secureUri(false) + "/";
   std::string log = m_folder + "/slapd.log";
   std::string conf = m_folder + "/slapd.conf";
   pid_t pid = fork();
   if (pid == 0)
   {
      freopen(log.c_str(), "a", stderr);
      // Given any -d, even level 0, slapd stays in the foreground, so the pid from fork remains
      // the server's own.
      execlp("slapd", "slapd", "-f", conf.c_str(), "-h", urls.c_str(), "-d", "0", static_cast<char *>(nullptr));
      // Only reached if slapd could not be executed; waitUntilServing() then sees the child end
      // and does not wait out its 30 seconds.
      _exit(127);
   }
   m_pid = pid;
   if (waitUntilServing())
      return true;
   // A server that runs but never answered is ended and reaped here, so that the next attempt
   // finds the database free.
   stop();
   return false;
}

bool SlapdPeer::waitUntilServing() const
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
   while (std::chrono::steady_clock::now() < deadline)
   {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
         return false;
      // An empty base with scope base reads the server's root entry, which needs no login and does
      // not depend on the loaded entries.
      if (RunQuietly("ldapsearch -x -H " + plainUri() + " -b '' -s base"))
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   return false;
}

void SlapdPeer::stop()
{
   if (m_pid <= 0)
      return;
   kill(m_pid, SIGTERM);
   // Waits for the exit, so that the folder is not removed under a running server and no zombie is
   // left.
   waitpid(m_pid, nullptr, 0);
   m_pid = -1;
}

std::string SlapdPeer::plainUri() const
{
   return "ldap://127.0.0.1:" + std::to_string(m_plainPort);
}

std::string SlapdPeer::secureUri(bool namedAddress) const
{
   return std::string(namedAddress ? "ldaps://127.0.0.1:" : "ldaps://127.0.0.2:") + std::to_string(m_securePort);
}

bool SlapdPeer::run(const std::string &command, const std::string &input) const
{
   // Goes over the plain port, so changing entries does not depend on the certificates.
   return RunLdapTool(command, plainUri(), ADMIN_DN, ADMIN_PASSWORD, input, m_folder);
}
