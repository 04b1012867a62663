// Traps and informs from the net-snmp command line tools, decoded by our
// parser: a peer implementation checks our decoder and our USM keys.
#include "snmp-tool-state.h"
#include <gtest/gtest.h>
#include <ovsnmp.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

// Passed to posix_spawn(), so that the tools inherit what SetUp() puts into the environment.
extern char **environ;

namespace
{

// Gives each test a UDP socket on a free loopback port, which plays the trap receiver, and the
// means to run a tool against it: start() the tool, receive() its datagram, finish() it.
// sendTrap() joins the three for traps; an inform needs an answer between receive() and finish(),
// so its test calls them itself.
class TrapInteropTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // Skipping here leaves out the test body but not TearDown(), which then finds m_socket still
      // at -1.
      if (access("/usr/bin/snmptrap", X_OK) != 0)
         GTEST_SKIP() << "net-snmp tools are not installed";
      UsePrivateSnmpToolState();
      // Set before a tool starts, since a child gets its environment when it is spawned. The tests
      // name their objects by number only, so no MIB has to be loaded.
      setenv("MIBS", "", 1);

      m_socket = socket(AF_INET, SOCK_DGRAM, 0);
      ASSERT_GE(m_socket, 0);
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The port is still 0 from the initialiser, so the kernel picks a free one; getsockname()
      // reads it back for m_target.
      ASSERT_EQ(0, bind(m_socket, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)));
      socklen_t len = sizeof(addr);
      getsockname(m_socket, reinterpret_cast<sockaddr *>(&addr), &len);
      m_target = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
   }

   void TearDown() override
   {
      if (m_socket >= 0)
         close(m_socket);
   }

   // The path in args[0] must be complete, as posix_spawn() does not search PATH. The pointers in
   // argv lead into args, which is a copy of its own and lives until the call returns; the list
   // has to end in null. Pass the process ID to finish(), or the child stays a zombie.
   pid_t start(std::vector<std::string> args)
   {
      std::vector<char *> argv;
      for (std::string &a : args)
         argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid;
      EXPECT_EQ(0, posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ));
      return pid;
   }

   // Waits without a limit for the tool to end. Gives its exit status, or -1 if a signal ended it,
   // so that a crash is never taken for success.
   static int finish(pid_t pid)
   {
      int status = 0;
      waitpid(pid, &status, 0);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   }

   // The generous time-out only guards against a tool that never sends.
   std::vector<BYTE> receive(sockaddr_in *from = nullptr)
   {
      pollfd p = {m_socket, POLLIN, 0};
      if (poll(&p, 1, 20000) != 1)
         return {};
      // Larger than a UDP datagram can be, so a packet is never cut. After a time-out or a failed
      // read the result is empty, which the tests notice when parse() refuses it.
      std::vector<BYTE> packet(65536);
      sockaddr_in sender;
      socklen_t len = sizeof(sender);
      ssize_t n = recvfrom(m_socket, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&sender), &len);
      packet.resize(n > 0 ? static_cast<size_t>(n) : 0);
      if (from != nullptr)
         *from = sender;
      return packet;
   }

   // Takes the arguments without the tool's path. Reading before finish() is fine because snmptrap
   // does not wait for an answer.
   std::vector<BYTE> sendTrap(std::vector<std::string> args)
   {
      args.insert(args.begin(), "/usr/bin/snmptrap");
      pid_t pid = start(args);
      std::vector<BYTE> packet = receive();
      EXPECT_EQ(0, finish(pid));
      return packet;
   }

   std::string m_target;
   // -1 means there is no socket to close.
   int m_socket = -1;
};

// The engine ID as the tool takes it and, below, as the same twelve octets; change both together.
const char *s_trapEngine = "0x8000000001020304aabbccdd";
const BYTE s_trapEngineId[] = {0x80, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0xaa, 0xbb, 0xcc, 0xdd};

} // namespace

TEST_F(TrapInteropTest, V1TrapDecodesWithItsV2TrapOid)
{
   std::vector<BYTE> packet = sendTrap({"-v", "1", "-c", "trapcomm", m_target, "1.3.6.1.4.1.9999.1", "127.0.0.1", "6", "17", "555",
                                        "1.3.6.1.2.1.1.5.0", "s", "edge router"});
   SNMP_PDU pdu;
   ASSERT_TRUE(pdu.parse(packet.data(), packet.size(), nullptr));
   EXPECT_EQ(SNMP_VERSION_1, pdu.getVersion());
   EXPECT_EQ(SNMP_TRAP, pdu.getCommand());
   EXPECT_STREQ("trapcomm", pdu.getCommunity());
   // Enterprise 1.3.6.1.4.1.9999.1 with generic trap 6 and specific trap 17 becomes the enterprise
   // followed by 0 and 17.
   EXPECT_STREQ(L".1.3.6.1.4.1.9999.1.0.17", pdu.getTrapId().toString().cstr());
   EXPECT_EQ(555u, pdu.getTimeStamp());
   EXPECT_EQ(0x7F000001u, pdu.getAgentAddress());
   // In v1 the uptime and the trap are fields of the PDU itself, so the only variable is the one
   // from the command line.
   ASSERT_EQ(1u, pdu.getNumVariables());
   EXPECT_STREQ(L"edge router", pdu.getVariable(0)->getValueAsString().cstr());

   // A generic trap below 6 maps to a standard OID that ends in its number plus one: 2 gives
   // .1.3.6.1.6.3.1.1.5.3, and the enterprise plays no part. The PDU is used again, so parse()
   // must replace the earlier trap ID.
   packet = sendTrap({"-v", "1", "-c", "trapcomm", m_target, "1.3.6.1.4.1.9999", "127.0.0.1", "2", "0", "1"});
   ASSERT_TRUE(pdu.parse(packet.data(), packet.size(), nullptr));
   EXPECT_STREQ(L".1.3.6.1.6.3.1.1.5.3", pdu.getTrapId().toString().cstr());
}

TEST_F(TrapInteropTest, V2cTrapCarriesUptimeAndTrapOid)
{
   std::vector<BYTE> packet =
      sendTrap({"-v", "2c", "-c", "public", m_target, "4242", "1.3.6.1.6.3.1.1.5.4", "1.3.6.1.2.1.2.2.1.1.3", "i", "3"});
   SNMP_PDU pdu;
   ASSERT_TRUE(pdu.parse(packet.data(), packet.size(), nullptr));
   EXPECT_EQ(SNMP_VERSION_2C, pdu.getVersion());
   EXPECT_EQ(SNMP_TRAP, pdu.getCommand());
   EXPECT_STREQ(L".1.3.6.1.6.3.1.1.5.4", pdu.getTrapId().toString().cstr());
   // The uptime, the trap OID and then the variable from the command line. In v2c the first two
   // are ordinary variables, and 4242 is read back from index 0.
   ASSERT_EQ(3u, pdu.getNumVariables());
   EXPECT_EQ(4242u, pdu.getVariable(0)->getValueAsUInt());
   EXPECT_EQ(3, pdu.getVariable(2)->getValueAsInt());
}

TEST_F(TrapInteropTest, V2cInformIsAnsweredWithOurResponse)
{
   // Not sent through sendTrap(): that would wait for the tool to end, while the tool waits up to
   // 20 seconds for the response built below. With -r 0 it sends just once, so there is a single
   // datagram to answer.
   pid_t pid = start({"/usr/bin/snmpinform", "-v", "2c", "-c", "public", "-r", "0", "-t", "20", m_target, "", "1.3.6.1.6.3.1.1.5.1"});
   sockaddr_in from;
   std::vector<BYTE> packet = receive(&from);
   SNMP_PDU inform;
   ASSERT_TRUE(inform.parse(packet.data(), packet.size(), nullptr));
   EXPECT_EQ(SNMP_INFORM_REQUEST, inform.getCommand());
   EXPECT_STREQ(L".1.3.6.1.6.3.1.1.5.1", inform.getTrapId().toString().cstr());

   // The response repeats the request ID, the variables and the community of the inform, so that
   // the tool can take it as the answer to its request.
   SNMP_PDU response(SNMP_RESPONSE, inform.getRequestId(), SNMP_VERSION_2C);
   for (size_t i = 0; i < inform.getNumVariables(); i++)
      response.bindVariable(new SNMP_Variable(*inform.getVariable(i)));
   SNMP_SecurityContext ctx("public");
   BYTE *bytes;
   size_t size = response.encode(&bytes, &ctx);
   // Sent from the socket that received the inform, so the answer comes from the address the tool
   // had sent to.
   sendto(m_socket, bytes, size, 0, reinterpret_cast<sockaddr *>(&from), sizeof(from));
   MemFree(bytes);
   EXPECT_EQ(0, finish(pid)); // snmpinform fails unless our response is valid
}

TEST_F(TrapInteropTest, V3AuthPrivTrapsDecodeWithEveryMethod)
{
   // Pairs the tool's names for the methods with ours. With MD5 (16 octets) and AES-256, or SHA-1
   // (20) and AES-192 or AES-256, the digest is shorter than the key, so both sides must extend it
   // by the same rule. The other pairs have a digest that is long enough.
   struct
   {
      const char *authName;
      SNMP_AuthMethod auth;
      const char *privName;
      SNMP_EncryptionMethod priv;
   } cases[] = {
      {"MD5", SNMP_AUTH_MD5, "DES", SNMP_ENCRYPT_DES},
      {"SHA", SNMP_AUTH_SHA1, "AES", SNMP_ENCRYPT_AES_128},
      {"MD5", SNMP_AUTH_MD5, "AES-256", SNMP_ENCRYPT_AES_256},
      {"SHA", SNMP_AUTH_SHA1, "AES-192", SNMP_ENCRYPT_AES_192},
      {"SHA", SNMP_AUTH_SHA1, "AES-256", SNMP_ENCRYPT_AES_256},
      {"SHA-224", SNMP_AUTH_SHA224, "AES", SNMP_ENCRYPT_AES_128},
      {"SHA-256", SNMP_AUTH_SHA256, "AES-192", SNMP_ENCRYPT_AES_192},
      {"SHA-384", SNMP_AUTH_SHA384, "AES-256", SNMP_ENCRYPT_AES_256},
      {"SHA-512", SNMP_AUTH_SHA512, "AES-256", SNMP_ENCRYPT_AES_256},
      {"SHA-512", SNMP_AUTH_SHA512, "DES", SNMP_ENCRYPT_DES},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.authName) + "/" + c.privName);
      std::vector<BYTE> packet =
         sendTrap({"-v", "3", "-e", s_trapEngine, "-u", "trapuser", "-l", "authPriv", "-a", c.authName, "-A", "auth-pass-1", "-x",
                   c.privName, "-X", "priv-pass-2", "-n", "ctxname", m_target, "", "1.3.6.1.6.3.1.1.5.2", "1.3.6.1.2.1.1.5.0", "s", "v3 trap"});
      // The context knows no engine yet: keys are localised to the sender's.
      SNMP_SecurityContext ctx("trapuser", "auth-pass-1", "priv-pass-2", c.auth, c.priv);
      SNMP_PDU pdu;
      ASSERT_TRUE(pdu.parse(packet.data(), packet.size(), &ctx));
      EXPECT_EQ(0u, pdu.getSecurityErrorCode());
      EXPECT_TRUE(pdu.isAuthenticated());
      EXPECT_TRUE(pdu.isEncrypted());
      EXPECT_EQ(sizeof(s_trapEngineId), pdu.getAuthoritativeEngine().getIdLength());
      EXPECT_EQ(0, memcmp(s_trapEngineId, pdu.getAuthoritativeEngine().getId(), sizeof(s_trapEngineId)));
      EXPECT_STREQ("ctxname", pdu.getContextName());
      EXPECT_STREQ(L".1.3.6.1.6.3.1.1.5.2", pdu.getTrapId().toString().cstr());
      ASSERT_EQ(3u, pdu.getNumVariables());
      EXPECT_STREQ(L"v3 trap", pdu.getVariable(2)->getValueAsString().cstr());

      // The digest still fits, as the authentication password is right, so only decryption can
      // fail. parse() returns true all the same: a caller has to look at the security error code
      // as well, not just at the result.
      SNMP_SecurityContext wrongPriv("trapuser", "auth-pass-1", "not-the-priv", c.auth, c.priv);
      ASSERT_TRUE(pdu.parse(packet.data(), packet.size(), &wrongPriv));
      EXPECT_EQ(static_cast<uint32_t>(SNMP_ERR_DECRYPTION), pdu.getSecurityErrorCode());
      // The digest is checked before anything is decrypted, so this reports an authentication
      // failure although the privacy password is right.
      SNMP_SecurityContext wrongAuth("trapuser", "not-the-auth", "priv-pass-2", c.auth, c.priv);
      ASSERT_TRUE(pdu.parse(packet.data(), packet.size(), &wrongAuth));
      EXPECT_EQ(static_cast<uint32_t>(SNMP_ERR_AUTH_FAILURE), pdu.getSecurityErrorCode());
   }
}
