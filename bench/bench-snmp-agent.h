// The snmpd the SNMP benchmarks read: ORVANE_BENCH_SNMP_ENV names an env
// file of scripts/snmpd-test-server.sh; without it the first benchmark that
// asks starts an agent of its own with that script, stopped at exit.
#pragma once

#include "bench-scripts.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace bench_snmp
{
struct Agent
{
   uint16_t port = 0;
   std::string table;
   // Three columns of 1,000 rows (integer, text, counter).
   std::string benchTable;
   std::string authPassword;
   std::string privPassword;
   // The second agent, whose interface states come from a table file.
   uint16_t statusPort = 0;
   std::string statusTable;
   // The snmptrapd beside it: its port, the engine id its SNMPv3 users are
   // made for (hexadecimal) and the log with one "NOTIFY|" line a trap.
   uint16_t trapPort = 0;
   std::string trapEngineId;
   std::string trapLog;
   // snmpsimd, answering each recording under its name as community
   // (scripts/snmpsim-recordings/make-recordings.py); 0 when not started.
   uint16_t recordingsPort = 0;
};

inline std::string s_ownAgentState;
inline std::string s_script;

inline void StopOwnAgent()
{
   if (s_ownAgentState.empty())
      return;
   system(("bash " + s_script + " stop " + s_ownAgentState + " >&2").c_str());
   rmdir(s_ownAgentState.c_str());
}

inline std::string OwnAgentEnvFile()
{
   s_script = FindRepositoryScript("snmpd-test-server.sh");
   char state[] = "/tmp/ovsnmp-bench.XXXXXX";
   if (s_script.empty() || mkdtemp(state) == nullptr)
      return "";
   if (system(("bash " + s_script + " start " + state + " >&2").c_str()) != 0)
      return "";
   s_ownAgentState = state;
   atexit(StopOwnAgent);
   return s_ownAgentState + "/snmp.env";
}

// The agent's facts; port 0 when none can be had.
inline const Agent &TheAgent()
{
   static Agent agent = []
   {
      Agent a;
      const char *given = getenv("ORVANE_BENCH_SNMP_ENV");
      std::ifstream in((given != nullptr) ? std::string(given) : OwnAgentEnvFile());
      std::map<std::string, std::string> values;
      std::string line;
      while (std::getline(in, line))
      {
         size_t eq = line.find('=');
         if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
      }
      if (values.count("ORVANE_TEST_SNMP_PORT") == 0 || values.count("ORVANE_TEST_SNMP_TABLE") == 0)
         return a;
      a.port = static_cast<uint16_t>(std::stoi(values["ORVANE_TEST_SNMP_PORT"]));
      a.table = values["ORVANE_TEST_SNMP_TABLE"];
      a.benchTable = values["ORVANE_TEST_SNMP_BENCH_TABLE"];
      a.authPassword = values["ORVANE_TEST_SNMP_AUTH_PASSWORD"];
      a.privPassword = values["ORVANE_TEST_SNMP_PRIV_PASSWORD"];
      if (values.count("ORVANE_TEST_SNMP_STATUS_PORT") != 0)
         a.statusPort = static_cast<uint16_t>(std::stoi(values["ORVANE_TEST_SNMP_STATUS_PORT"]));
      a.statusTable = values["ORVANE_TEST_SNMP_STATUS_TABLE"];
      a.trapPort = static_cast<uint16_t>(std::stoi(values["ORVANE_TEST_SNMP_TRAP_PORT"]));
      a.trapEngineId = values["ORVANE_TEST_SNMP_TRAP_ENGINE_ID"];
      a.trapLog = values["ORVANE_TEST_SNMP_TRAP_LOG"];
      if (values.count("ORVANE_TEST_SNMPSIM_PORT") != 0)
         a.recordingsPort = static_cast<uint16_t>(std::stoi(values["ORVANE_TEST_SNMPSIM_PORT"]));
      return a;
   }();
   return agent;
}
} // namespace bench_snmp

using bench_snmp::Agent;
using bench_snmp::TheAgent;
