// rsyslogd as the LEEF collector of a test: imudp on a free loopback port,
// every datagram written as it came, one a line of a file in its folder,
// control characters kept.
#pragma once

#include <network-namespace.h>
#include <wait-until.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

class LeefCollector
{
 public:
   // False when rsyslogd did not get a port.
   bool start()
   {
      m_rsyslog = RsyslogOnFreeUdpPort(
          [](uint16_t input) {
             std::string name = "leef-rsyslog-" + std::to_string(input);
             std::string folder = "/tmp/" + name + "-" + std::to_string(getpid());
             return std::make_unique<RsyslogPeer>(
                 name, "parser.escapeControlCharactersOnReceive=\"off\"",
                 "module(load=\"imudp\")\n"
                 "template(name=\"raw\" type=\"string\" string=\"%rawmsg%\\n\")\n"
                 "ruleset(name=\"leef\") { action(type=\"omfile\" file=\"" +
                     folder + "/leef.log\" template=\"raw\") }\n"
                              "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" +
                     std::to_string(input) + "\" ruleset=\"leef\")\n");
          },
          &m_port);
      return m_rsyslog != nullptr;
   }
   void stop() { m_rsyslog.reset(); }
   uint16_t port() const { return m_port; }

   std::vector<std::string> lines() const
   {
      std::ifstream in(m_rsyslog->folder() + "/leef.log");
      std::vector<std::string> result;
      for (std::string line; std::getline(in, line);)
         result.push_back(line);
      return result;
   }
   // The lines holding the text, once there are count of them (20 s at most).
   std::vector<std::string> linesWith(const std::string &text, size_t count) const
   {
      std::vector<std::string> found;
      WaitUntil(
          [&] {
             found.clear();
             for (const std::string &line : lines())
                if (line.find(text) != std::string::npos)
                   found.push_back(line);
             return found.size() >= count;
          },
          20000);
      return found;
   }
   // rsyslogd drops what comes before its input is up: sends until a
   // record arrives.
   template <typename Send> bool waitUntilReceiving(Send send) const
   {
      return WaitUntil(
          [&] {
             send();
             return !lines().empty();
          },
          20000);
   }

 private:
   std::unique_ptr<RsyslogPeer> m_rsyslog;
   uint16_t m_port = 0;
};
