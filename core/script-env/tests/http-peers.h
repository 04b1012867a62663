// The peers of the script HTTP tests, started by the test itself in a
// folder of its own named after the process id: the Python HTTP server of
// http-test-server.py on 127.0.0.1, once plain and once under TLS with a
// self-signed certificate for "wrong.example", and tinyproxy as proxy.
// Ports are chosen by the kernel (the proxy's just before it starts).
#pragma once

#include <string>
#include <sys/types.h>

class HttpPeers
{
 public:
   // Starts every peer; false (with the reason in error()) when one fails.
   bool start();
   void stop();
   const std::string &error() const { return m_error; }

   std::string plainUrl() const { return "http://127.0.0.1:" + std::to_string(m_plainPort); }
   std::string tlsUrl() const { return "https://127.0.0.1:" + std::to_string(m_tlsPort); }
   std::string proxyUrl() const { return "http://127.0.0.1:" + std::to_string(m_proxyPort); }

 private:
   struct Child
   {
      pid_t pid = -1;
      int input = -1; // the child's standard input: closing it ends the HTTP server
   };

   bool startHttpServer(const char *certificate, const char *key, Child *child, int *port);
   bool startProxy();
   static void end(Child *child);

   std::string m_folder;
   std::string m_error;
   Child m_plain;
   Child m_tls;
   Child m_proxy;
   int m_plainPort = 0;
   int m_tlsPort = 0;
   int m_proxyPort = 0;
};
