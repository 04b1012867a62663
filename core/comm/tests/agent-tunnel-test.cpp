// The agent tunnel listener on 127.0.0.1 with the throw-away server
// certificate of the tunnel tests, an internal CA made by openssl for this
// run, and test agents presenting certificates made by openssl (OU the node
// GUID, CN the tunnel GUID; revoked; none): attachment and refusals, the
// bind exchange and the reconnection with the issued certificate, binding
// by mapping data or by the agent's address, the unbound-tunnel handling
// (a node created for an agent no node matches included) and the renewal
// test.
#include "../inbound-agent-tunnel.h"
#include "agent-certificate-request.h"
#include "core-db-environment.h"
#include "free-port.h"
#include "lookup-tree.h"
#include "test-agent-tunnel.h"
#include "test-agent.h"
#include "wait-for-events.h"
#include "wait-until.h"

#include <ovcore-comm-console.h>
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
#include <ovsrvbufferconsole.h>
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
#include <future>
#include <netinet/in.h>
#include <thread>
#include <string>

void SetServerStartupCompleted();

namespace
{
std::string ServerCertificateFolder()
{
   const char *folder = getenv("ORVANE_TEST_TUNNEL_CERTS");
   return (folder != nullptr) ? folder : "";
}

std::string Utf8(const String &text)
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
      char pattern[] = "/tmp/ovtunnelca.XXXXXX";
      m_folder = mkdtemp(pattern);
      run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /O=Test/CN=TestCA -addext basicConstraints=critical,CA:TRUE "
          "-addext keyUsage=critical,keyCertSign,cRLSign -keyout " +
          caKey() + " -out " + caCertificate());
      write("index.txt", "");
      write("crlnumber", "01\n");
      std::string config = "[ca]\ndefault_ca=test\n[test]\ndatabase=" + m_folder + "/index.txt\ncrlnumber=" + m_folder +
                           "/crlnumber\ndefault_md=sha256\ndefault_crl_days=2\n";
      write("ca.cnf", config);
   }
   ~CertificateFactory() { std::system(("rm -rf " + m_folder).c_str()); }

   std::string caCertificate() const { return m_folder + "/ca.crt"; }
   std::string caKey() const { return m_folder + "/ca.key"; }
   std::string crl() const { return m_folder + "/ca.crl"; }
   std::string certificate(const std::string &name) const { return m_folder + "/" + name + ".crt"; }
   std::string key(const std::string &name) const { return m_folder + "/" + name + ".key"; }
   const std::string &folder() const { return m_folder; }

   // An agent certificate of the CA with that subject ("/OU=../CN=..").
   void issue(const std::string &name, const std::string &subject)
   {
      run("openssl req -newkey rsa:2048 -nodes -subj " + subject + " -keyout " + key(name) + " -out " + m_folder + "/" + name + ".csr");
      run("openssl x509 -req -days 2 -in " + m_folder + "/" + name + ".csr -CA " + caCertificate() + " -CAkey " + caKey() +
          " -set_serial " + std::to_string(++m_serial) + " -out " + certificate(name));
   }
   void revoke(const std::string &name)
   {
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
   static void run(const std::string &command)
   {
      std::string quiet = command + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(quiet.c_str()), 0) << command;
   }

   std::string m_folder;
   int m_serial = 0;
};

// A PKCS#10 request as an agent makes one, DER.
std::vector<uint8_t> MakeCertificateRequest(EVP_PKEY *key)
{
   X509_REQ *request = NewAgentCertificateRequest(key, "agent");
   unsigned char *der = nullptr;
   int size = i2d_X509_REQ(request, &der);
   std::vector<uint8_t> bytes(der, der + size);
   OPENSSL_free(der);
   X509_REQ_free(request);
   return bytes;
}

class AgentTunnelTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadEventTemplates());
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 8);
      g_agentConnectionThreadPool = ThreadPoolCreate(L"AGENT", 2, 96);
      s_certificates = new CertificateFactory();
      std::string serverFolder = ServerCertificateFolder();
      utf8_to_wchar((serverFolder + "/server.crt").c_str(), -1, g_tunnelCertificate.certificate, MAX_PATH);
      utf8_to_wchar((serverFolder + "/server.key").c_str(), -1, g_tunnelCertificate.key, MAX_PATH);
      utf8_to_wchar(s_certificates->caCertificate().c_str(), -1, g_internalCACertificate.certificate, MAX_PATH);
      utf8_to_wchar(s_certificates->caKey().c_str(), -1, g_internalCACertificate.key, MAX_PATH);
      EVP_PKEY *key = nullptr;
      ASSERT_TRUE(LoadServerCertificate(&key)) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS";
      ASSERT_TRUE(LoadInternalCACertificate());
      InitCertificates();
      s_port = FreeLoopbackPort(SOCK_STREAM);
      ConfigWriteStr(L"AgentTunnels.ListenPort", std::to_wstring(s_port).c_str(), true);
      SetServerStartupCompleted();
      StartTunnelListener();
      ASSERT_TRUE(WaitUntil([] { return TestAgentTlsConnection().connect(s_port, ServerCertificateFolder() + "/server.crt"); }));
   }

   void SetUp() override
   {
      ClearTables({L"certificate_action_log"});
      for (const wchar_t *name : {L"AgentTunnels.UnboundTunnelTimeout", L"AgentTunnels.UnboundTunnelTimeoutAction",
                                  L"AgentTunnels.BindByIPAddress", L"Agent.CommandTimeout"})
         ConfigWriteStr(name, L"", true);
      managementNode = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
      g_dwMgmtNode = managementNode->getId();
      node = Insert(std::make_shared<Node>(L"agent-node", Address(L"10.0.0.2"), 0));
      DropQueuedEvents();
   }
   void TearDown() override
   {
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
      TestAgentTunnel tunnel{agent};
      std::unique_ptr<OVCPMessage> setupReply;
   };

   // A connected agent that has sent its setup message, or null; it
   // connects from sourceAddress (IPv4, host order).
   Agent *connect(const std::string &certificateName = std::string(), const std::function<void(OVCPMessage &)> &fill = nullptr,
                  uint32_t sourceAddress = INADDR_LOOPBACK)
   {
      m_agents.push_back(std::make_unique<Agent>());
      Agent *agent = m_agents.back().get();
      agent->tunnel.setSourceAddress(sourceAddress);
      std::string certificate = certificateName.empty() ? std::string() : s_certificates->certificate(certificateName);
      std::string key = certificateName.empty() ? std::string() : s_certificates->key(certificateName);
      if (!agent->tunnel.connect(s_port, ServerCertificateFolder() + "/server.crt", certificate, key))
         return nullptr;
      agent->setupReply = agent->tunnel.setup(
          [&](OVCPMessage &msg)
          {
             msg.setField(VID_SYS_NAME, L"agent-host");
             msg.setField(VID_HOSTNAME, L"agent-host.example");
             msg.setField(VID_AGENT_VERSION, L"7.0.0");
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
      std::vector<std::shared_ptr<InboundAgentTunnel>> tunnels = GetUnboundTunnels();
      return (tunnels.size() == 1) ? tunnels[0]->getId() : 0;
   }
   // The error texts of the tunnel set-up errors posted so far.
   static std::vector<std::wstring> setupErrors()
   {
      std::vector<std::wstring> errors;
      for (const auto &event : WaitForEvents(100, 500))
         if (event->getCode() == SYS_TUNNEL_SETUP_ERROR)
            errors.push_back(EventParameter(*event, L"error"));
      return errors;
   }
   // Runs the agent's side of the bind exchange with a new key; the issued
   // certificate and its key are saved under name.
   static uint32_t answerBind(Agent *agent, const std::string &name, OVCPMessage *issued = nullptr)
   {
      std::unique_ptr<OVCPMessage> bind = agent->tunnel.waitForMessage(CMD_BIND_AGENT_TUNNEL, 0, 5000);
      if (bind == nullptr)
         return 0xFFFFFFFF;
      EVP_PKEY *key = EVP_RSA_gen(2048);
      std::vector<uint8_t> request = MakeCertificateRequest(key);
      OVCPMessage certificateRequest(CMD_REQUEST_CERTIFICATE, bind->getId());
      certificateRequest.setField(VID_CERTIFICATE, request.data(), request.size());
      agent->tunnel.sendMessage(certificateRequest);
      std::unique_ptr<OVCPMessage> answer = agent->tunnel.waitForMessage(CMD_NEW_CERTIFICATE, bind->getId(), 5000);
      uint32_t rcc = (answer != nullptr) ? answer->getFieldAsUInt32(VID_RCC) : 0xFFFFFFFE;
      if (rcc == ERR_SUCCESS)
      {
         size_t size = 0;
         const unsigned char *p = answer->getBinaryFieldPtr(VID_CERTIFICATE, &size);
         X509 *certificate = d2i_X509(nullptr, &p, static_cast<long>(size));
         FILE *file = fopen(s_certificates->certificate(name).c_str(), "w");
         PEM_write_X509(file, certificate);
         fclose(file);
         file = fopen(s_certificates->key(name).c_str(), "w");
         PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
         fclose(file);
         if (issued != nullptr)
         {
            issued->setField(VID_GUID, bind->getFieldAsGUID(VID_GUID));
            issued->setField(VID_TUNNEL_GUID, bind->getFieldAsGUID(VID_TUNNEL_GUID));
            issued->setField(VID_NAME, GetCertificateOU(certificate));
            issued->setField(VID_HOSTNAME, GetCertificateCN(certificate));
         }
         X509_free(certificate);
      }
      EVP_PKEY_free(key);
      OVCPMessage completed(CMD_REQUEST_COMPLETED, bind->getId());
      completed.setField(VID_RCC, rcc);
      agent->tunnel.sendMessage(completed);
      return rcc;
   }
   std::string issueFor(const Node &target, const uuid &tunnelId, const std::string &name)
   {
      s_certificates->issue(name, "/OU=" + Utf8(target.getGuid().toString()) + "/CN=" + Utf8(tunnelId.toString()));
      return name;
   }

   static CertificateFactory *s_certificates;
   static uint16_t s_port;
   std::shared_ptr<Node> managementNode;
   std::shared_ptr<Node> node;

 private:
   std::vector<std::unique_ptr<Agent>> m_agents;
};
CertificateFactory *AgentTunnelTest::s_certificates = nullptr;
uint16_t AgentTunnelTest::s_port = 0;

TEST_F(AgentTunnelTest, CertificateOfTheNodesTunnelAttachesTheAgentToTheNode)
{
   uuid tunnelId = uuid::generate();
   node->setTunnelId(tunnelId, L"");
   Agent *agent = connect(issueFor(*node, tunnelId, "attached"));
   ASSERT_NE(agent, nullptr);
   EXPECT_TRUE(isBound(agent));
   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(node->getId());
   ASSERT_NE(tunnel, nullptr);
   EXPECT_STREQ(tunnel->getHostname(), L"agent-host.example");
   EXPECT_EQ(GetAgentTunnelCount(AgentTunnelKind::ALL, true), 1);
   EXPECT_EQ(GetAgentTunnelCount(AgentTunnelKind::AGENT_PROXY, true), 0);
   StringBufferConsole console;
   ShowAgentTunnels(&console);
   wchar_t row[128];
   swprintf(row, 128, L"%4d | %7u | IN  | NO  |     0 | 127.0.0.1                | agent-host", static_cast<int>(tunnel->getId()),
            node->getId());
   EXPECT_NE(wcsstr(console.getOutput(), row), nullptr) << "the console lists the tunnel under its node";
   auto events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_TUNNEL_OPEN));
   EXPECT_EQ(events[0]->getSourceId(), node->getId());
}

TEST_F(AgentTunnelTest, ReconnectionWithOtherHostDataIsReported)
{
   uuid tunnelId = uuid::generate();
   node->setTunnelId(tunnelId, L"");
   std::string certificate = issueFor(*node, tunnelId, "reconnecting");
   struct
   {
      const wchar_t *hostname;
      bool mismatch;
   } cases[] = {{L"agent-host.example", false}, {L"agent-host.example", false}, {L"moved.example", true}};
   for (const auto &c : cases)
   {
      DropQueuedEvents();
      Agent *agent = connect(certificate, [&c](OVCPMessage &msg) { msg.setField(VID_HOSTNAME, c.hostname); });
      ASSERT_NE(agent, nullptr);
      ASSERT_TRUE(isBound(agent));
      bool reported = false;
      for (const auto &event : WaitForEvents(10, 500))
         reported |= (event->getCode() == SYS_TUNNEL_HOST_DATA_MISMATCH) && (EventParameter(*event, L"newHostName") == c.hostname);
      EXPECT_EQ(reported, c.mismatch) << std::string(c.hostname, c.hostname + wcslen(c.hostname));
   }
}

TEST_F(AgentTunnelTest, AgentsThatCannotBeAttachedWaitUnboundOrAreRefused)
{
   uuid tunnelId = uuid::generate();
   node->setTunnelId(tunnelId, L"");
   issueFor(*node, uuid::generate(), "stale");
   issueFor(*node, tunnelId, "revoked");
   s_certificates->revoke("revoked");
   AddLocalCRL(s_certificates->crl().c_str());
   struct
   {
      const char *name;
      std::string certificate;
      bool connectionKept;
      std::wstring error;
   } cases[] = {
       {"tunnel id not the node's", "stale", true, L"Tunnel ID "},
       {"no certificate", "", true, L"Agent certificate not provided"},
       {"revoked certificate", "revoked", false, L"Certificate is revoked"},
   };
   for (const auto &c : cases)
   {
      Agent *agent = connect(c.certificate);
      ASSERT_NE(agent, nullptr) << c.name;
      EXPECT_EQ(agent->setupReply != nullptr, c.connectionKept) << c.name;
      if (c.connectionKept)
         EXPECT_FALSE(isBound(agent)) << c.name;
      else
         EXPECT_TRUE(agent->tunnel.waitForEnd(5000)) << c.name;
      std::vector<std::wstring> errors = setupErrors();
      ASSERT_EQ(errors.size(), 1u) << c.name;
      EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << c.name << ": " << std::string(errors[0].begin(), errors[0].end());
      agent->tunnel.drop();
      EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; })) << c.name;
   }
   EXPECT_EQ(GetTunnelForNode(node->getId()), nullptr);
}

TEST_F(AgentTunnelTest, BoundAgentGetsACertificateAndReconnectsWithIt)
{
   node->setAgentId(uuid::generate());
   Agent *agent = connect("", [](OVCPMessage &msg) { msg.setField(VID_AGENT_ID, uuid::generate()); });
   ASSERT_NE(agent, nullptr);
   uint32_t tunnelId = unboundTunnelId();
   ASSERT_NE(tunnelId, 0u);
   DropQueuedEvents();

   auto bind = std::async(std::launch::async, [&] { return BindAgentTunnel(tunnelId, node->getId(), 0, MAP_CERTIFICATE_BY_SUBJECT); });
   OVCPMessage issued;
   EXPECT_EQ(answerBind(agent, "issued", &issued), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_EQ(bind.get(), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   EXPECT_EQ(BindAgentTunnel(tunnelId, node->getId(), 0, MAP_CERTIFICATE_BY_SUBJECT), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST))
       << "one exchange per tunnel";
   agent->tunnel.drop();

   EXPECT_EQ(issued.getFieldAsGUID(VID_GUID), node->getGuid());
   EXPECT_EQ(issued.getFieldAsString(VID_NAME), node->getGuid().toString()) << "OU is the node's GUID";
   EXPECT_EQ(issued.getFieldAsString(VID_HOSTNAME), issued.getFieldAsGUID(VID_TUNNEL_GUID).toString()) << "CN is the tunnel GUID";
   EXPECT_EQ(node->getTunnelId(), issued.getFieldAsGUID(VID_TUNNEL_GUID));
   EXPECT_TRUE(node->getRuntimeFlags() & NDF_TUNNEL_BIND_PENDING);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM certificate_action_log WHERE operation=1 AND cert_type=2"), L"1");
   bool mismatchPosted = false;
   for (const auto &event : WaitForEvents(10, 500))
      mismatchPosted |= (event->getCode() == SYS_TUNNEL_AGENT_ID_MISMATCH);
   EXPECT_TRUE(mismatchPosted) << "a different agent id is reported, and the bind goes on";

   Agent *reconnected = connect("issued");
   ASSERT_NE(reconnected, nullptr);
   EXPECT_TRUE(isBound(reconnected));
   EXPECT_FALSE(node->getRuntimeFlags() & NDF_TUNNEL_BIND_PENDING);
   EXPECT_TRUE(node->getRuntimeFlags() & NDF_RECHECK_CAPABILITIES);

   EXPECT_EQ(UnbindAgentTunnel(node->getId(), 0), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(node->getTunnelId().isNull());
   EXPECT_TRUE(reconnected->tunnel.waitForEnd(5000)) << "unbinding shuts the node's tunnel down";
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM certificate_action_log WHERE operation=2"), L"1");
}

TEST_F(AgentTunnelTest, CertificateRequestsOutsideAnExchangeAreRefused)
{
   Agent *agent = connect();
   ASSERT_NE(agent, nullptr);
   EVP_PKEY *key = EVP_RSA_gen(2048);
   std::vector<uint8_t> request = MakeCertificateRequest(key);
   EVP_PKEY_free(key);
   OVCPMessage certificateRequest(CMD_REQUEST_CERTIFICATE, agent->tunnel.nextRequestId());
   certificateRequest.setField(VID_CERTIFICATE, request.data(), request.size());
   agent->tunnel.sendMessage(certificateRequest);
   std::unique_ptr<OVCPMessage> answer = agent->tunnel.waitForMessage(CMD_NEW_CERTIFICATE, certificateRequest.getId(), 5000);
   ASSERT_NE(answer, nullptr);
   EXPECT_EQ(answer->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_OUT_OF_STATE_REQUEST));
   EXPECT_FALSE(answer->isFieldExist(VID_CERTIFICATE));
}

TEST_F(AgentTunnelTest, AgentWithItsOwnCertificateIsBoundByItsMappingData)
{
   s_certificates->issue("external", "/O=Elsewhere/CN=external-agent");
   auto externallyProvisioned = [](OVCPMessage &msg) { msg.setField(VID_EXT_PROVISIONED_CERT, static_cast<int16_t>(1)); };
   Agent *agent = connect("external", externallyProvisioned);
   ASSERT_NE(agent, nullptr);
   uint32_t tunnelId = unboundTunnelId();
   ASSERT_NE(tunnelId, 0u);
   EXPECT_EQ(BindAgentTunnel(tunnelId, node->getId(), 0, MAP_CERTIFICATE_BY_TEMPLATE_ID), static_cast<uint32_t>(RCC_INVALID_ARGUMENT))
       << "the certificate has no template id";
   EXPECT_EQ(BindAgentTunnel(tunnelId, node->getId(), 0, static_cast<CertificateMappingMethod>(4)),
             static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(BindAgentTunnel(tunnelId, node->getId(), 0, MAP_CERTIFICATE_BY_CN), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   agent->tunnel.drop();
   EXPECT_STREQ(node->getCertificateMappingData().cstr(), L"external-agent");

   Agent *reconnected = connect("external", externallyProvisioned);
   ASSERT_NE(reconnected, nullptr);
   EXPECT_TRUE(isBound(reconnected));

   auto other = Insert(std::make_shared<Node>(L"other-node", Address(L"10.0.0.3"), 0));
   Agent *second = connect("external", externallyProvisioned);
   ASSERT_NE(second, nullptr);
   EXPECT_TRUE(isBound(second)) << "the same data attaches to the same node again";

   EXPECT_EQ(UnbindAgentTunnel(node->getId(), 0), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(node->getCertificateMappingData().isEmpty());
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM certificate_action_log"), L"0") << "nothing to revoke without a tunnel id";
   Agent *third = connect("external", externallyProvisioned);
   ASSERT_NE(third, nullptr);
   EXPECT_FALSE(isBound(third)) << "the mapping is gone with the unbind";
   ASSERT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, true) == 0; }));
   uint32_t thirdId = unboundTunnelId();
   Agent *fourth = connect("external", externallyProvisioned);
   ASSERT_NE(fourth, nullptr);
   EXPECT_EQ(BindAgentTunnel(thirdId, other->getId(), 0, MAP_CERTIFICATE_BY_CN), static_cast<uint32_t>(RCC_SUCCESS));
   std::vector<std::shared_ptr<InboundAgentTunnel>> unbound = GetUnboundTunnels();
   ASSERT_EQ(unbound.size(), 2u);
   uint32_t fourthId = (unbound[0]->getId() == thirdId) ? unbound[1]->getId() : unbound[0]->getId();
   EXPECT_EQ(BindAgentTunnel(fourthId, node->getId(), 0, MAP_CERTIFICATE_BY_CN), static_cast<uint32_t>(RCC_CERT_MAPPING_DATA_IN_USE))
       << "the data is another node's now";
}

TEST_F(AgentTunnelTest, IdleUnboundTunnelsAreHandledByTheConfiguredAction)
{
   struct
   {
      const wchar_t *timeout;
      const wchar_t *action;
      bool shutDown;
      bool eventPosted;
   } cases[] = {
       {L"-1", L"0", false, false}, {L"0", L"0", true, false},  {L"3600", L"0", false, false},
       {L"0", L"1", false, true},   {L"0", L"2", false, false},
   };
   for (const auto &c : cases)
   {
      ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeout", c.timeout, true);
      ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeoutAction", c.action, true);
      Agent *agent = connect();
      ASSERT_NE(agent, nullptr);
      DropQueuedEvents();
      ProcessUnboundTunnels();
      std::wstring label = std::wstring(L"timeout ") + c.timeout + L", action " + c.action;
      EXPECT_EQ(agent->tunnel.waitForEnd(c.shutDown ? 5000 : 300), c.shutDown) << std::string(label.begin(), label.end());
      bool posted = false;
      for (const auto &event : WaitForEvents(10, 300))
         posted |= (event->getCode() == SYS_UNBOUND_TUNNEL) && (EventParameter(*event, L"idleTimeout") == c.timeout);
      EXPECT_EQ(posted, c.eventPosted) << std::string(label.begin(), label.end());
      agent->tunnel.drop();
      EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }));
   }
}

TEST_F(AgentTunnelTest, AnAgentWithoutCertificateIsAttachedByItsAddressOnlyWhenTheSettingSaysSo)
{
   InetAddress local = LocalUnicastAddress();
   if (!local.isValid())
      GTEST_SKIP() << "this host has no IPv4 address but loopback";
   auto owner = Insert(std::make_shared<Node>(L"address-owner", local, 0));
   struct
   {
      const char *name;
      const wchar_t *setting;
      uint32_t source;
      bool bound;
   } cases[] = {
       {"setting off", L"0", local.getAddressV4(), false},
       {"setting on", L"1", local.getAddressV4(), true},
       {"setting on, no node has the loopback address", L"1", INADDR_LOOPBACK, false},
   };
   for (const auto &c : cases)
   {
      ConfigWriteStr(L"AgentTunnels.BindByIPAddress", c.setting, true);
      owner->setTunnelId(uuid::generate(), L"OU=earlier,CN=earlier");
      DropQueuedEvents();
      Agent *agent = connect("", nullptr, c.source);
      ASSERT_NE(agent, nullptr) << c.name;
      EXPECT_EQ(isBound(agent), c.bound) << c.name;
      EXPECT_EQ(GetTunnelForNode(owner->getId()) != nullptr, c.bound) << c.name;
      std::vector<std::wstring> errors = setupErrors();
      EXPECT_EQ(errors.empty(), c.bound) << c.name << ": the missing certificate is reported when nothing attaches the agent";
      if (c.bound)
      {
         EXPECT_TRUE(owner->getTunnelId().isNull()) << c.name;
         EXPECT_TRUE(owner->getAgentCertificateSubject().isEmpty()) << c.name;
      }
      agent->tunnel.drop();
      EXPECT_TRUE(WaitUntil([&c] { return GetAgentTunnelCount(AgentTunnelKind::ALL, c.bound) == 0; })) << c.name;
   }
}

TEST_F(AgentTunnelTest, AnIdleTunnelThatMatchesNoNodeGetsANewNodeOrLosesItWhenTheBindFails)
{
   ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeout", L"0", true);
   ConfigWriteStr(L"AgentTunnels.UnboundTunnelTimeoutAction", L"3", true);
   auto container = Insert(std::make_shared<Container>(L"New Tunnel Nodes"));
   uuid agentId = uuid::generate();
   Agent *agent = connect("",
                          [&agentId](OVCPMessage &msg)
                          {
                             msg.setField(VID_SYS_NAME, L"branch-agent");
                             msg.setField(VID_AGENT_ID, agentId);
                          });
   ASSERT_NE(agent, nullptr);
   auto pass = std::async(std::launch::async, [] { ProcessUnboundTunnels(); });
   EXPECT_EQ(answerBind(agent, "created"), static_cast<uint32_t>(ERR_SUCCESS));
   pass.get();

   auto created = std::static_pointer_cast<Node>(FindObjectByName(L"branch-agent", OBJECT_NODE));
   ASSERT_NE(created, nullptr);
   EXPECT_EQ(created->getStatus(), STATUS_UNMANAGED) << "managed only once the agent is back";
   EXPECT_EQ(created->getAgentId(), agentId);
   std::unique_ptr<SharedObjectArray<NetObj>> parents(created->getParents(OBJECT_CONTAINER));
   ASSERT_EQ(parents->size(), 1);
   EXPECT_EQ(parents->get(0)->getId(), container->getId());
   EXPECT_FALSE(created->getTunnelId().isNull());
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   agent->tunnel.drop();
   ASSERT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }));
   Agent *reconnected = connect("created");
   ASSERT_NE(reconnected, nullptr);
   EXPECT_TRUE(isBound(reconnected));
   EXPECT_NE(GetTunnelForNode(created->getId()), nullptr);

   // An agent that refuses the certificate exchange leaves no node behind.
   Agent *refusing = connect("", [](OVCPMessage &msg) { msg.setField(VID_SYS_NAME, L"refusing-agent"); });
   ASSERT_NE(refusing, nullptr);
   pass = std::async(std::launch::async, [] { ProcessUnboundTunnels(); });
   std::unique_ptr<OVCPMessage> bind = refusing->tunnel.waitForMessage(CMD_BIND_AGENT_TUNNEL, 0, 5000);
   ASSERT_NE(bind, nullptr);
   OVCPMessage refusal(CMD_REQUEST_COMPLETED, bind->getId());
   refusal.setField(VID_RCC, static_cast<uint32_t>(ERR_ENCRYPTION_ERROR));
   refusing->tunnel.sendMessage(refusal);
   pass.get();
   EXPECT_TRUE(refusing->tunnel.waitForEnd(5000));
   EXPECT_TRUE(FindObjectByName(L"refusing-agent", OBJECT_NODE) == nullptr) << "the node made for it is deleted";
   EXPECT_TRUE(FindObjectByName(L"branch-agent", OBJECT_NODE) != nullptr);
}

TEST_F(AgentTunnelTest, ChannelRequestsWaitAtLeastHalfASecondWhateverTheCommandTimeout)
{
   struct
   {
      const wchar_t *commandTimeout;
      const char *agentDelay;
      bool created;
   } cases[] = {{L"0", "100", true}, {L"100", "300", true}, {L"700", "1200", false}};
   uuid tunnelId = uuid::generate();
   node->setTunnelId(tunnelId, L"");
   std::string certificate = issueFor(*node, tunnelId, "channels");
   for (const auto &c : cases)
   {
      std::string label =
          std::string(c.commandTimeout, c.commandTimeout + wcslen(c.commandTimeout)) + " ms, agent answers in " + c.agentDelay;
      ConfigWriteStr(L"Agent.CommandTimeout", c.commandTimeout, true);
      Agent *agent = connect(certificate);
      ASSERT_NE(agent, nullptr) << label;
      agent->agent.config().options["tunnel.channelDelay"] = c.agentDelay;
      std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(node->getId());
      ASSERT_NE(tunnel, nullptr) << label;
      std::shared_ptr<AbstractCommChannel> channel = tunnel->createChannel();
      EXPECT_EQ(channel != nullptr, c.created) << label;
      if (channel != nullptr)
         channel->close();
      tunnel.reset();
      agent->tunnel.drop();
      EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, true) == 0; })) << label;
   }
}

// openssl s_client offering one TLS version; true when the handshake completed.
bool OpensslHandshake(uint16_t port, const char *version)
{
   std::string command = "openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " " + version + " </dev/null >/dev/null 2>&1";
   return std::system(command.c_str()) == 0;
}

TEST_F(AgentTunnelTest, LowestTlsVersionFollowsTheSetting)
{
   struct
   {
      const wchar_t *minVersion;
      bool tls12;
      bool tls13;
   } cases[] = {{L"2", true, true}, {L"3", false, true}, {L"4", true, true}};
   for (const auto &c : cases)
   {
      ConfigWriteStr(L"AgentTunnels.TLS.MinVersion", c.minVersion, true);
      EXPECT_EQ(OpensslHandshake(s_port, "-tls1_2"), c.tls12) << "minimal version " << static_cast<char>(c.minVersion[0]);
      EXPECT_EQ(OpensslHandshake(s_port, "-tls1_3"), c.tls13) << "minimal version " << static_cast<char>(c.minVersion[0]);
   }
   ConfigWriteStr(L"AgentTunnels.TLS.MinVersion", L"2", true);
   EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }));
}

TEST_F(AgentTunnelTest, SixtyFifthConcurrentSetupIsRefused)
{
   // Connections that never start their handshake hold a set-up each.
   std::vector<SOCKET> silent;
   for (int i = 0; i < 64; i++)
   {
      SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
      SockAddrBuffer sa;
      InetAddress::LOOPBACK.fillSockAddr(&sa, s_port);
      ASSERT_EQ(::connect(s, &sa.sa, sizeof(sa.sa4)), 0);
      silent.push_back(s);
   }
   // Refused once the listener has taken all of them.
   EXPECT_TRUE(WaitUntil([] { return !OpensslHandshake(s_port, "-tls1_3"); }, 10000)) << "the 65th connection is refused";
   closesocket(silent.back());
   silent.pop_back();
   EXPECT_TRUE(WaitUntil([this] { return OpensslHandshake(s_port, "-tls1_3"); })) << "a finished set-up makes room";
   for (SOCKET s : silent)
      closesocket(s);
   EXPECT_TRUE(WaitUntil([] { return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0; }, 20000));
}

TEST(AgentTunnelRenewal, CertificatesAreRenewedWithinThirtyDaysOfExpiryOrAfterTheReissueInterval)
{
   int64_t now = time(nullptr);
   struct
   {
      const char *name;
      int64_t expiresIn;
      int64_t issuedAgo;
      bool renewed;
   } cases[] = {
       {"expires in exactly 30 days", 2592000, 0, true},
       {"expires in 30 days and a second", 2592001 + 2, 0, false},
       {"older than the reissue interval", 90 * 86400, 30 * 86400 + 5, true},
       {"no certificate", -now, 0, false},
   };
   for (const auto &c : cases)
   {
      TunnelCertificateInfo info;
      info.expirationTime = now + c.expiresIn;
      info.issueTime = now - c.issuedAgo;
      InboundAgentTunnel tunnel(nullptr, nullptr, INVALID_SOCKET, InetAddress::LOOPBACK, 0, 0, info, nullptr);
      EXPECT_EQ(tunnel.needsCertificateRenewal(), c.renewed) << c.name;
   }
}
} // namespace
