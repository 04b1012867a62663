// The SNMP agent of peers/too-big-agent.py (TOO_BIG_AGENT names the
// script), started for a test on 127.0.0.1 and stopped after it, with the
// GET requests it logged.
#pragma once

#include <python-snmp-peer.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// The misbehaving agent, started for the test and stopped after it.
class TooBigAgent
{
 public:
   explicit TooBigAgent(const std::string &log) : m_log(log), m_peer(TOO_BIG_AGENT, {log}) {}
   ~TooBigAgent() { unlink(m_log.c_str()); }
   uint16_t port() const { return m_peer.port(); }
   // The GET requests it received, one line each: "GET <oid> ...".
   std::vector<std::string> gets() const
   {
      std::vector<std::string> lines;
      std::ifstream in(m_log);
      std::string line;
      while (std::getline(in, line))
         if (line.compare(0, 4, "GET ") == 0)
            lines.push_back(line);
      return lines;
   }

 private:
   std::string m_log;
   PythonSnmpPeer m_peer;
};
