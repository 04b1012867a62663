// Starts and stops the Python HTTP servers and tinyproxy for the script HTTP tests.
#include "http-peers.h"

#include "peer-ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#ifndef HTTP_TEST_SERVER
#error HTTP_TEST_SERVER names the script of the HTTP peer
#endif

namespace
{
// The "PORT <n>" line the server prints once it listens, within 15 seconds.
int ReadPort(int output)
{
   std::string line;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
   while (std::chrono::steady_clock::now() < deadline)
   {
      // Waiting at most 200 ms at a time lets the loop check the deadline even when the child
      // prints nothing.
      pollfd p = {output, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0)
         continue;
      char c;
      // End of file comes when the child exits before finishing the line, so a failed start gives
      // 0 at once instead of after 15 seconds.
      if (read(output, &c, 1) != 1)
         return 0;
      // "PORT 8080" gives 8080; a first line of another form gives 0, which the caller takes as
      // failure.
      if (c == '\n')
         return (line.rfind("PORT ", 0) == 0) ? atoi(line.c_str() + 5) : 0;
      line += c;
   }
   return 0;
}
} // namespace

// A false return leaves the folder and the peers already started in place; stop() clears them.
bool HttpPeers::start()
{
   m_folder = "/tmp/orvane-http-peers-" + std::to_string(getpid());
   std::string certificate = m_folder + "/wrong-host.pem";
   std::string key = m_folder + "/wrong-host.key";
   std::string command = "rm -rf " + m_folder + " && mkdir -p " + m_folder + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key +
                         " -out " + certificate + " -days 2 -subj /CN=wrong.example -addext subjectAltName=DNS:wrong.example 2>/dev/null";
   if (system(command.c_str()) != 0)
   {
      m_error = "openssl could not make the certificate";
      return false;
   }
   if (!startHttpServer(nullptr, nullptr, &m_plain, &m_plainPort) ||
       !startHttpServer(certificate.c_str(), key.c_str(), &m_tls, &m_tlsPort))
   {
      m_error = "the Python HTTP server did not start";
      return false;
   }
   if (!startProxy())
   {
      m_error = "tinyproxy did not start (is Debian's tinyproxy installed?)";
      return false;
   }
   return true;
}

bool HttpPeers::startHttpServer(const char *certificate, const char *key, Child *child, int *port)
{
   int input[2], output[2];
   if (pipe(input) != 0 || pipe(output) != 0)
      return false;
   pid_t pid = fork();
   if (pid == 0)
   {
      dup2(input[0], 0);
      dup2(output[1], 1);
      // If the child kept the write end of its own standard input, closing the parent's end could
      // never give it end of file.
      close(input[1]);
      close(output[0]);
      if (certificate != nullptr)
         execl("/usr/bin/python3", "python3", HTTP_TEST_SERVER, "--cert", certificate, "--key", key, static_cast<char *>(nullptr));
      else
         execl("/usr/bin/python3", "python3", HTTP_TEST_SERVER, static_cast<char *>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and buffered output copied
      // from the test process.
      _exit(127);
   }
   close(input[0]);
   // Must come before ReadPort: while the parent holds a write end, a dead child gives no end of
   // file.
   close(output[1]);
   // Stored before the port is known, so end() can stop a server that never reported one.
   child->pid = pid;
   child->input = input[1];
   *port = ReadPort(output[0]);
   close(output[0]);
   return *port != 0;
}

// tinyproxy takes its port from its configuration: a port just found free
// may be taken before it binds, so it is started again on another.
bool HttpPeers::startProxy()
{
   auto start = [this](const std::vector<uint16_t> &ports)
   {
      std::string configuration = m_folder + "/tinyproxy.conf";
      // The temporary stream is closed at the end of this statement, so the file is complete
      // before tinyproxy reads it.
      std::ofstream(configuration) << "Port " << ports[0] << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                   << "LogFile \"" << m_folder << "/tinyproxy.log\"\nLogLevel Info\n";
      pid_t pid = fork();
      if (pid == 0)
      {
         // Ends with the test, also when the test crashes.
         prctl(PR_SET_PDEATHSIG, SIGTERM);
         // With -d tinyproxy stays in the foreground, so the pid from fork is the one to signal
         // and wait for.
         execlp("tinyproxy", "tinyproxy", "-d", "-c", configuration.c_str(), static_cast<char *>(nullptr));
         _exit(127);
      }
      m_proxy.pid = pid;
      return pid;
   };
   std::vector<uint16_t> ports = StartPeerOnFreePorts(SOCK_STREAM, 1, start, [this] { end(&m_proxy); });
   m_proxyPort = ports.empty() ? 0 : ports[0];
   return !ports.empty();
}

void HttpPeers::end(Child *child)
{
   if (child->input != -1)
      close(child->input);
   child->input = -1;
   // kill with 0 or -1 would signal a whole group of processes, so a child that never started must
   // stop here.
   if (child->pid <= 0)
      return;
   kill(child->pid, SIGTERM);
   waitpid(child->pid, nullptr, 0);
   child->pid = -1;
}

// The peers end before their folder goes, since tinyproxy keeps its log there.
void HttpPeers::stop()
{
   end(&m_plain);
   end(&m_tls);
   end(&m_proxy);
   if (!m_folder.empty())
      system(("rm -rf " + m_folder).c_str());
}
