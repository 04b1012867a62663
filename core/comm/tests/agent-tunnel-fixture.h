// What the tests of agent tunnels share: the tunnel listener on 127.0.0.1
// with the throw-away server certificate of the tunnel tests, an internal CA
// made by openssl for this run, and test agents that connect through it and
// answer the bind exchange.
#pragma once

#include "../inbound-agent-tunnel.h"
#include "agent-certificate-request.h"
#include "core-db-environment.h"
#include "free-port.h"
#include "lookup-tree.h"
#include "temp-folder.h"
#include "test-agent-tunnel.h"
#include "test-agent.h"
#include "wait-for-events.h"
#include "wait-until.h"

#include <ovcore-comm-traffic.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-templates.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-security-ca.h>
#include <ovcore-security.h>
#include <ovcore-server.h>

#include <ovagent-crl.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvagent.h>
#include <ovthreadpool.h>
#include <ovtls-certificate.h>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <csignal>
#include <cwchar>
#include <cstdlib>
#include <ctime>
#include <chrono>
#include <netinet/in.h>
#include <thread>
#include <string>

// A real tunnel listener is brought up once per suite, and each test gets two fresh nodes and an
// empty event queue. connect() creates an agent, makes the TLS connection and exchanges the setup
// message; the reply tells whether the server attached it to a node. Certificates are addressed by
// a short name: issueFor() or answerBind() stores certificate and key under it, and a later
// connect() with that name presents them. Certificates and the listen port must be configured
// before the listener starts. At the end of a test the tunnels are dropped and the server's counts
// must reach zero before the nodes are released.
void SetServerStartupCompleted();

// An unset variable is not reported here; it shows in the suite set-up, where
// LoadServerCertificate() fails with a message that names the variable.
inline std::string ServerCertificateFolder()
{
   const char *folder = getenv("ORVANE_TEST_TUNNEL_CERTS");
   return (folder != nullptr) ? folder : "";
}

// The UTF-8 text is an allocated buffer, copied into the result and then freed, so callers own
// nothing.
inline std::string Utf8(const String &text)
{
   char *utf8 = text.getUTF8String();
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// The run's internal CA and the agents' certificates, made by openssl.
class CertificateFactory
{
 public:
   CertificateFactory()
   {
      m_folder = ProcessTempFolder("ovtunnelca");
      // The extensions make this a usable CA: basicConstraints lets it issue certificates,
      // keyCertSign covers their signatures and cRLSign that of the revocation list made by
      // revoke().
      run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /O=Test/CN=TestCA -addext basicConstraints=critical,CA:TRUE "
          "-addext keyUsage=critical,keyCertSign,cRLSign -keyout " +
          caKey() + " -out " + caCertificate());
      // The "openssl ca" command refuses to work without its database, which may be empty, and
      // takes the number of the next list from crlnumber. Both must exist before the first
      // revoke().
      write("index.txt", "");
      write("crlnumber", "01\n");
      std::string config = "[ca]\ndefault_ca=test\n[test]\ndatabase=" + m_folder + "/index.txt\ncrlnumber=" + m_folder +
                           "/crlnumber\ndefault_md=sha256\ndefault_crl_days=2\n";
      write("ca.cnf", config);
   }

   std::string caCertificate() const { return m_folder + "/ca.crt"; }
   std::string caKey() const { return m_folder + "/ca.key"; }
   std::string crl() const { return m_folder + "/ca.crl"; }
   std::string certificate(const std::string &name) const { return m_folder + "/" + name + ".crt"; }
   std::string key(const std::string &name) const { return m_folder + "/" + name + ".key"; }
   const std::string &folder() const { return m_folder; }

   // An agent certificate of the CA with that subject ("/OU=../CN=..").
   void issue(const std::string &name, const std::string &subject)
   {
      // The subject goes to the shell unquoted, so it must not contain spaces or shell characters.
      // The subjects of GUIDs built by issueFor() meet this.
      run("openssl req -newkey rsa:2048 -nodes -subj " + subject + " -keyout " + key(name) + " -out " + m_folder + "/" + name + ".csr");
      // Each certificate gets the next serial, starting from 1. Revocation lists name certificates
      // by serial, so a repeated one would revoke several at once.
      run("openssl x509 -req -days 2 -in " + m_folder + "/" + name + ".csr -CA " + caCertificate() + " -CAkey " + caKey() +
          " -set_serial " + std::to_string(++m_serial) + " -out " + certificate(name));
   }
   void revoke(const std::string &name)
   {
      // The certificates were signed by "openssl x509" and are not in the CA database; revoking
      // adds the entry. The list is then generated from the database, so it holds all certificates
      // revoked so far, and this order matters.
      run("openssl ca -config " + m_folder + "/ca.cnf -keyfile " + caKey() + " -cert " + caCertificate() + " -revoke " + certificate(name));
      run("openssl ca -config " + m_folder + "/ca.cnf -keyfile " + caKey() + " -cert " + caCertificate() + " -gencrl -out " + crl());
   }

 private:
   void write(const std::string &name, const std::string &text) const
   {
      FILE *file = fopen((m_folder + "/" + name).c_str(), "w");
      fputs(text.c_str(), file);
      fclose(file);
   }
   // Must stay a void function, because ASSERT_EQ leaves it with a plain return. The message shows
   // the command without the redirection, ready to be run by hand.
   static void run(const std::string &command)
   {
      std::string quiet = command + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(quiet.c_str()), 0) << command;
   }

   std::string m_folder;
   int m_serial = 0;
};

// A PKCS#10 request as an agent makes one, DER.
inline std::vector<uint8_t> MakeCertificateRequest(EVP_PKEY *key)
{
   X509_REQ *request = NewAgentCertificateRequest(key, "agent");
   unsigned char *der = nullptr;
   // With a null output pointer OpenSSL allocates the buffer itself, hence OPENSSL_free() after
   // copying. The key stays with the caller.
   int size = i2d_X509_REQ(request, &der);
   std::vector<uint8_t> bytes(der, der + size);
   OPENSSL_free(der);
   X509_REQ_free(request);
   return bytes;
}

// Base is testing::Test or another fixture, whose suite set-up runs
// first.
template <class Base> class AgentTunnelFixtureOn : public Base
{
 protected:
   static void SetUpTestSuite()
   {
      Base::SetUpTestSuite();
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadEventTemplates());
      // Base's set-up or an earlier suite in the same process may have created this pool already,
      // and then it is kept.
      if (g_mainThreadPool == nullptr)
         g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 8);
      g_agentConnectionThreadPool = ThreadPoolCreate(L"AGENT", 2, 96);
      s_certificates = new CertificateFactory();
      std::string serverFolder = ServerCertificateFolder();
      // The paths have to be in these globals before the two load calls below, which take no path
      // of their own.
      utf8_to_wchar((serverFolder + "/server.crt").c_str(), -1, g_tunnelCertificate.certificate, MAX_PATH);
      utf8_to_wchar((serverFolder + "/server.key").c_str(), -1, g_tunnelCertificate.key, MAX_PATH);
      utf8_to_wchar(s_certificates->caCertificate().c_str(), -1, g_internalCACertificate.certificate, MAX_PATH);
      utf8_to_wchar(s_certificates->caKey().c_str(), -1, g_internalCACertificate.key, MAX_PATH);
      EVP_PKEY *key = nullptr;
      ASSERT_TRUE(LoadServerCertificate(&key)) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS";
      ASSERT_TRUE(LoadInternalCACertificate());
      InitCertificates();
      // Port 0 has the kernel choose one no one holds; the listener tells which.
      ConfigWriteStr(L"AgentTunnels.ListenPort", L"0", true);
      SetServerStartupCompleted();
      StartTunnelListener();
      // The listener comes up on its own time, and its port reads 0 until it is bound.
      ASSERT_TRUE(WaitUntil([] { return AgentTunnelListeningPort() != 0; }));
      s_port = AgentTunnelListeningPort();
      // One complete TLS connection before any test shows that the listener accepts and presents
      // the expected certificate. The temporary object ends with the statement.
      ASSERT_TRUE(TestAgentTlsConnection().connect(s_port, ServerCertificateFolder() + "/server.crt"));
   }

   void SetUp() override
   {
      ClearTables({L"certificate_action_log"});
      // Settings outlive a test, so those that tests change are cleared here. The lowest TLS
      // version is not among them; its test puts the value back itself.
      for (const wchar_t *name : {L"AgentTunnels.UnboundTunnelTimeout", L"AgentTunnels.UnboundTunnelTimeoutAction",
                                  L"AgentTunnels.BindByIPAddress", L"Agent.CommandTimeout"})
         ConfigWriteStr(name, L"", true);
      managementNode = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
      g_dwMgmtNode = managementNode->getId();
      node = Insert(std::make_shared<Node>(L"agent-node", Address(L"10.0.0.2"), 0));
      // Drops what creating the nodes may have posted, so a test sees events of its own steps.
      DropQueuedEvents();
   }
   void TearDown() override
   {
      // The server must have let go of its bound and unbound tunnels before the agents and nodes
      // are destroyed. Otherwise a closing tunnel could run into the next test's counts.
      for (auto &agent : m_agents)
         agent->tunnel.drop();
      EXPECT_TRUE(WaitUntil(
          []
          { return (GetAgentTunnelCount(AgentTunnelKind::ALL, true) == 0) && (GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0); }));
      m_agents.clear();
      node.reset();
      managementNode.reset();
      ResetObjectStore();
      DropQueuedEvents();
   }

   struct Agent
   {
      TestAgent agent;
      // Built from the agent above, so the order of the two members matters: the agent is
      // constructed first and destroyed last.
      TestAgentTunnel tunnel{agent};
      std::unique_ptr<OVCPMessage> setupReply;
   };

   // A connected agent that has sent its setup message, or null; it
   // connects from sourceAddress (IPv4, host order).
   Agent *connect(const std::string &certificateName = std::string(), const std::function<void(OVCPMessage &)> &fill = nullptr,
                  uint32_t sourceAddress = INADDR_LOOPBACK)
   {
      // Stored before connecting, so TearDown() also handles an agent whose connection failed.
      // Each Agent is allocated separately, so the returned pointer stays valid when the vector
      // grows.
      m_agents.push_back(std::make_unique<Agent>());
      Agent *agent = m_agents.back().get();
      agent->tunnel.setSourceAddress(sourceAddress);
      std::string certificate = certificateName.empty() ? std::string() : s_certificates->certificate(certificateName);
      std::string key = certificateName.empty() ? std::string() : s_certificates->key(certificateName);
      // Null means the TLS connection failed. A connection that was made but got no setup reply
      // still returns the agent, with setupReply null, as the revoked certificate case needs.
      if (!agent->tunnel.connect(s_port, ServerCertificateFolder() + "/server.crt", certificate, key))
         return nullptr;
      agent->setupReply = agent->tunnel.setup(
          [&](OVCPMessage &msg)
          {
             msg.setField(VID_SYS_NAME, L"agent-host");
             msg.setField(VID_HOSTNAME, L"agent-host.example");
             msg.setField(VID_AGENT_VERSION, L"7.0.0");
             // Runs after the defaults, so a test can replace any of them, such as the host name.
             if (fill)
                fill(msg);
          });
      return agent;
   }
   static bool isBound(const Agent *agent)
   {
      return (agent->setupReply != nullptr) && (agent->setupReply->getFieldAsInt16(VID_TUNNEL_IS_BOUND) == 1);
   }
   // The id of the only unbound tunnel.
   static uint32_t unboundTunnelId()
   {
      // Gives 0 both for no tunnel and for several, so a test must ask while just one agent waits
      // unbound.
      std::vector<std::shared_ptr<InboundAgentTunnel>> tunnels = GetUnboundTunnels();
      return (tunnels.size() == 1) ? tunnels[0]->getId() : 0;
   }
   // Runs the agent's side of the bind exchange with a new key; the issued
   // certificate and its key are saved under name.
   static uint32_t answerBind(Agent *agent, const std::string &name, OVCPMessage *issued = nullptr)
   {
      // Two values tell where the exchange stopped: 0xFFFFFFFF when no bind request came within
      // five seconds, 0xFFFFFFFE when the certificate request got no answer. Other results are the
      // server's own code.
      std::unique_ptr<OVCPMessage> bind = agent->tunnel.waitForMessage(CMD_BIND_AGENT_TUNNEL, 0, 5000);
      if (bind == nullptr)
         return 0xFFFFFFFF;
      EVP_PKEY *key = EVP_RSA_gen(2048);
      std::vector<uint8_t> request = MakeCertificateRequest(key);
      // Request, answer and completion all carry the id of the bind message, which ties them to
      // this exchange.
      OVCPMessage certificateRequest(CMD_REQUEST_CERTIFICATE, bind->getId());
      certificateRequest.setField(VID_CERTIFICATE, request.data(), request.size());
      agent->tunnel.sendMessage(certificateRequest);
      std::unique_ptr<OVCPMessage> answer = agent->tunnel.waitForMessage(CMD_NEW_CERTIFICATE, bind->getId(), 5000);
      uint32_t rcc = (answer != nullptr) ? answer->getFieldAsUInt32(VID_RCC) : 0xFFFFFFFE;
      if (rcc == ERR_SUCCESS)
      {
         size_t size = 0;
         const unsigned char *p = answer->getBinaryFieldPtr(VID_CERTIFICATE, &size);
         // d2i_X509() moves the pointer it is given, so it works on the local p; the bytes belong
         // to the answer, which outlives the call.
         X509 *certificate = d2i_X509(nullptr, &p, static_cast<long>(size));
         FILE *file = fopen(s_certificates->certificate(name).c_str(), "w");
         PEM_write_X509(file, certificate);
         fclose(file);
         file = fopen(s_certificates->key(name).c_str(), "w");
         PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
         fclose(file);
         if (issued != nullptr)
         {
            // The message serves as a container for the caller's checks: the GUIDs come from the
            // bind request, while VID_NAME and VID_HOSTNAME carry the certificate's OU and CN.
            issued->setField(VID_GUID, bind->getFieldAsGUID(VID_GUID));
            issued->setField(VID_TUNNEL_GUID, bind->getFieldAsGUID(VID_TUNNEL_GUID));
            issued->setField(VID_NAME, GetCertificateOU(certificate));
            issued->setField(VID_HOSTNAME, GetCertificateCN(certificate));
         }
         X509_free(certificate);
      }
      EVP_PKEY_free(key);
      // Sent on failure too, with the error code, since the server's side of the bind waits for
      // this completion.
      OVCPMessage completed(CMD_REQUEST_COMPLETED, bind->getId());
      completed.setField(VID_RCC, rcc);
      agent->tunnel.sendMessage(completed);
      return rcc;
   }
   // Leaves the node unchanged: the caller sets its tunnel id, equal or deliberately different.
   // The returned name can be passed straight to connect().
   std::string issueFor(const Node &target, const uuid &tunnelId, const std::string &name)
   {
      s_certificates->issue(name, "/OU=" + Utf8(target.getGuid().toString()) + "/CN=" + Utf8(tunnelId.toString()));
      return name;
   }

   // Static members of a template exist once per Base, so fixtures on different bases do not share
   // certificates or port.
   static inline CertificateFactory *s_certificates = nullptr;
   static inline uint16_t s_port = 0;
   std::shared_ptr<Node> managementNode;
   std::shared_ptr<Node> node;

 private:
   std::vector<std::unique_ptr<Agent>> m_agents;
};

using AgentTunnelFixture = AgentTunnelFixtureOn<testing::Test>;
