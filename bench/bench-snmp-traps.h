// The traps the SNMP benchmarks send, encoded by libs/snmp beforehand, and
// what the snmptrapd beside the test agent logged of them.
#pragma once

#include "bench-snmp-agent.h"

#include <ovsnmp.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> EngineIdBytes(const std::string &hex)
{
   std::vector<uint8_t> bytes;
   for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
   return bytes;
}

// The SNMPv3 user snmptrapd knows, without privacy.
inline SNMP_SecurityContext V3TrapContext(const Agent &peer)
{
   SNMP_SecurityContext context("u_sha1_none", peer.authPassword.c_str(), SNMP_AUTH_SHA1);
   context.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   return context;
}

// count linkDown traps with ifIndex 7, community "public" or the v3 user.
inline std::vector<std::vector<uint8_t>> EncodedTraps(SNMP_Version version, const Agent &peer, int count)
{
   SNMP_SecurityContext context = (version == SNMP_VERSION_3) ? V3TrapContext(peer) : SNMP_SecurityContext("public");
   if (version == SNMP_VERSION_3)
   {
      std::vector<uint8_t> id = EngineIdBytes(peer.trapEngineId);
      context.setAuthoritativeEngine(SNMP_Engine(id.data(), id.size(), 1, 1000));
   }
   std::vector<std::vector<uint8_t>> traps;
   for (int i = 0; i < count; i++)
   {
      SNMP_PDU trap(SNMP_TRAP, version, SNMP_ObjectId::parse(L".1.3.6.1.6.3.1.1.5.3"), 100 + i, static_cast<uint32_t>(i + 1));
      auto ifIndex = new SNMP_Variable(L".1.3.6.1.2.1.2.2.1.1.7");
      ifIndex->setValueFromInt32(ASN_INTEGER, 7);
      trap.bindVariable(ifIndex);
      BYTE *bytes = nullptr;
      size_t size = trap.encode(&bytes, &context);
      traps.emplace_back(bytes, bytes + size);
      MemFree(bytes);
   }
   return traps;
}

// The traps snmptrapd logged so far.
inline size_t NotificationLines(const std::string &log)
{
   std::ifstream in(log);
   std::string line;
   size_t count = 0;
   while (std::getline(in, line))
      if (line.compare(0, 7, "NOTIFY|") == 0)
         count++;
   return count;
}
