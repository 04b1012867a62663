// The snmpd and snmptrapd that scripts/snmpd-test-server.sh started for the
// test run, as the tests need them: addresses, credentials, ready transports.
#pragma once

#include "env-file.h"

#include <gtest/gtest.h>
#include <ovsnmp-request.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SnmpPeer
{
 public:
   // The facts of the env file; a missing peer fails the test that asks.
   static const SnmpPeer &get()
   {
      static SnmpPeer peer;
      return peer;
   }

   bool ready() const { return !m_values.empty(); }
   std::string value(const char *key) const
   {
      auto it = m_values.find(key);
      return (it != m_values.end()) ? it->second : std::string();
   }
   uint16_t agentPort() const { return static_cast<uint16_t>(std::stoi(value("ORVANE_TEST_SNMP_PORT"))); }
   uint16_t trapPort() const { return static_cast<uint16_t>(std::stoi(value("ORVANE_TEST_SNMP_TRAP_PORT"))); }
   // snmpsimd, which answers each recording under its name as community
   // (scripts/snmpsim-recordings/make-recordings.py).
   uint16_t recordingsPort() const { return static_cast<uint16_t>(std::stoi(value("ORVANE_TEST_SNMPSIM_PORT"))); }
   // The agent of the routing tables that community "routes-<source>" reads.
   uint16_t routeAgentPort(const char *community) const
   {
      std::string key = "ORVANE_TEST_SNMP_PORT_";
      for (const char *p = community; *p != 0; p++)
         key += (*p == '-') ? '_' : static_cast<char>(toupper(static_cast<unsigned char>(*p)));
      return static_cast<uint16_t>(std::stoi(value(key.c_str())));
   }

   std::unique_ptr<SNMP_UDPTransport> transport(SNMP_Version version, SNMP_SecurityContext *context, uint16_t port = 0) const
   {
      auto t = std::make_unique<SNMP_UDPTransport>();
      EXPECT_EQ(SNMP_ERR_SUCCESS, t->createUDPTransport(InetAddress::LOOPBACK, (port != 0) ? port : agentPort()));
      t->setSnmpVersion(version);
      t->setSecurityContext(context);
      return t;
   }
   std::unique_ptr<SNMP_UDPTransport> community(SNMP_Version version, const char *community = "public", uint16_t port = 0) const
   {
      return transport(version, new SNMP_SecurityContext(community), port);
   }
   // The test user for the pair, named as the peer script names it.
   SNMP_SecurityContext *user(SNMP_AuthMethod auth, SNMP_EncryptionMethod priv, const char *authPassword = nullptr) const
   {
      std::string name = std::string("u_") + userPart(SnmpAuthMethodToName(auth)) + "_" + userPart(SnmpPrivMethodToName(priv));
      std::string authPw = (authPassword != nullptr) ? authPassword : value("ORVANE_TEST_SNMP_AUTH_PASSWORD");
      auto *context = new SNMP_SecurityContext(name.c_str(), authPw.c_str(), value("ORVANE_TEST_SNMP_PRIV_PASSWORD").c_str(), auth, priv);
      context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
      return context;
   }
   std::unique_ptr<SNMP_UDPTransport> v3(SNMP_AuthMethod auth, SNMP_EncryptionMethod priv) const
   {
      return transport(SNMP_VERSION_3, user(auth, priv));
   }

 private:
   SnmpPeer() : m_values(ReadPeerEnvironment("ORVANE_TEST_SNMP_ENV")) {}
   // "aes-128" -> "aes128", as in the peer's user names.
   static std::string userPart(const char *name)
   {
      std::string s;
      for (const char *p = name; *p != 0; p++)
         if (*p != '-')
            s += *p;
      return s;
   }

   std::map<std::string, std::string> m_values;
};

// How long a read of this host's tables from the peer may take to show a
// neighbour or an interface just made: snmpd hears of it through the
// kernel's notices, which may reach it after the request, and answers from
// its older copy of the table for a moment.
constexpr uint32_t SNMP_PEER_SEES_HOST_CHANGE_MS = 20000;

// The subtree's OIDs as net-snmp's own bulk walk of the peer sees them: the
// reference for walks.
inline std::vector<std::string> ReferenceWalkNames(const wchar_t *root)
{
   char rootA[128];
   wcstombs(rootA, root, sizeof(rootA));
   std::string command =
       "snmpbulkwalk -m '' -On -Oq -v2c -c public 127.0.0.1:" + std::to_string(SnmpPeer::get().agentPort()) + " " + rootA + " 2>/dev/null";
   std::vector<std::string> oids;
   FILE *p = popen(command.c_str(), "r");
   char line[4096];
   while (p != nullptr && fgets(line, sizeof(line), p) != nullptr)
   {
      std::string s(line);
      oids.push_back(s.substr(0, s.find(' ')));
   }
   if (p != nullptr)
      pclose(p);
   return oids;
}

// Fails (not skips) a test when the peer did not start: the peers are part of the test run.
#define REQUIRE_SNMP_PEER()                                                                                                                \
   ASSERT_TRUE(SnmpPeer::get().ready())                                                                                                    \
       << "no SNMP test peer: ORVANE_TEST_SNMP_ENV does not name the env file of scripts/snmpd-test-server.sh"
