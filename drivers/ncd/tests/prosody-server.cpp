// The tests' prosody: configuration, certificate and account files written
// into a folder of its own, the server run in the foreground as a child of
// the test, and its start-up bounded by its ports accepting.
#include "prosody-server.h"

#include "loopback-socket.h"
#include "ncd-peers.h"
#include "peer-ports.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Writes the account as a Lua table, with the password in plain text to suit the "internal_plain"
// authentication of the configuration. The accounts folder must exist, and nothing is escaped, so
// neither value may hold a quote or a backslash. The temporary stream is closed at the end of the
// statement.
void WriteAccount(const std::string &folder, const char *user, const char *password)
{
   std::ofstream(folder + "/data/localhost/accounts/" + user + ".dat") << "return {\n\t[\"password\"] = \"" << password << "\";\n};\n";
}

// Waits for the child to end, at most that long; true when it has.
bool Reap(int pid, std::chrono::milliseconds bound)
{
   auto deadline = std::chrono::steady_clock::now() + bound;
   // waitpid() gives 0 while the child runs. Its process id (just collected) and -1 (no such
   // child) both end the loop as "ended". After true the id is free for reuse and must not be
   // signalled again.
   while (waitpid(pid, nullptr, WNOHANG) == 0)
   {
      if (std::chrono::steady_clock::now() > deadline)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return true;
}
} // namespace

ProsodyServer::ProsodyServer()
{
   // Gives each server of the process its own folder, so two of them in one test do not share data
   // or logs.
   static int sequence = 0;
   m_folder = TestFolder() + "/prosody-" + std::to_string(++sequence);
   // An output stream does not create folders, so this has to come before WriteAccount().
   std::filesystem::create_directories(m_folder + "/data/localhost/accounts");
   std::filesystem::create_directories(m_folder + "/certs");
   m_certificateFile = m_folder + "/server.pem";
   // The key has no passphrase (-nodes), since nobody is there to type one when the server starts.
   // The certificate names both the host and the address, so clients may connect by either.
   std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -addext "
                         "subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
                         m_folder + "/server.key -out " + m_certificateFile + " >/dev/null 2>&1";
   // A failure leaves both port numbers at 0, which start() takes as the sign that the set-up did
   // not succeed.
   if (system(command.c_str()) != 0)
      return;
   WriteAccount(m_folder, "bot", BOT_PASSWORD);
   WriteAccount(m_folder, "peer", PEER_PASSWORD);
   m_reservedStartTlsPort = std::make_unique<RefusingLoopbackPort>();
   m_reservedTlsPort = std::make_unique<RefusingLoopbackPort>();
   m_startTlsPort = m_reservedStartTlsPort->port();
   m_tlsPort = m_reservedTlsPort->port();
}

// Written anew at each launch, because a retry changes the port numbers. With "daemonize = false"
// the server stays the process that launch() forked, so m_pid is the one that stop() has to
// signal.
void ProsodyServer::writeConfiguration() const
{
   std::ofstream(m_folder + "/prosody.cfg.lua")
       << "pidfile = \"" << m_folder << "/prosody.pid\"\n"
       << "data_path = \"" << m_folder << "/data\"\n"
       << "certificates = \"" << m_folder << "/certs\"\n"
       << "run_as_root = true\n"
       << "daemonize = false\n"
       << "log = { debug = \"" << m_folder << "/prosody.log\" }\n"
       << "interfaces = { \"127.0.0.1\" }\n"
       << "local_interfaces = { \"127.0.0.1\" }\n"
       << "c2s_ports = { " << m_startTlsPort << " }\n"
       << "c2s_direct_tls_ports = { " << m_tlsPort << " }\n"
       << "s2s_ports = { }\n"
       << "modules_enabled = { \"roster\", \"saslauth\", \"tls\", \"disco\", \"ping\", \"presence\", \"message\", \"iq\" }\n"
       << "modules_disabled = { \"s2s\", \"posix\" }\n"
       << "authentication = \"internal_plain\"\n"
       << "disable_sasl_mechanisms = { \"SCRAM-SHA-1\", \"SCRAM-SHA-1-PLUS\", \"DIGEST-MD5\" }\n"
       << "ssl = { key = \"" << m_folder << "/server.key\", certificate = \"" << m_certificateFile << "\" }\n"
       << "VirtualHost \"localhost\"\n";
}

int ProsodyServer::launch()
{
   writeConfiguration();
   // The paths are built before the fork: the child of a process with several threads should not
   // allocate memory before it calls exec.
   std::string configuration = m_folder + "/prosody.cfg.lua";
   std::string output = m_folder + "/prosody.out";
   m_pid = fork();
   if (m_pid == 0)
   {
      // A test that dies takes its server with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // Opened for appending, so when start() needs a second attempt, the output of the first one
      // is kept.
      int log = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, 0);
      dup2(log, 1);
      dup2(log, 2);
      execlp("prosody", "prosody", "--config", configuration.c_str(), nullptr);
      // Reached only when exec fails. exit() would run the exit handlers inherited from the test,
      // among them the removal of the test folder that the parent still uses; _exit() does not.
      _exit(127);
   }
   return m_pid;
}

// The reserved ports go to the server; should another process take one in
// the moment between, the server starts again on ports of its own.
bool ProsodyServer::start()
{
   if (m_startTlsPort == 0 || m_tlsPort == 0)
      return false;
   // Makes start() usable as a restart: a server still running would hold the very ports that are
   // about to be used.
   stop();
   // The reservations are dropped at the last moment, since the server cannot bind a port that is
   // still held. The numbers stay in the members.
   m_reservedStartTlsPort.reset();
   m_reservedTlsPort.reset();
   // The first port is for STARTTLS, the second for TLS from the start. The members are set before
   // the launch because the configuration is written from them. The lambda hides the method of the
   // same name, hence this->launch().
   auto launch = [this](const std::vector<uint16_t> &ports)
   {
      m_startTlsPort = ports[0];
      m_tlsPort = ports[1];
      return this->launch();
   };
   auto end = [this] { stop(); };
   std::vector<uint16_t> ports = {static_cast<uint16_t>(m_startTlsPort), static_cast<uint16_t>(m_tlsPort)};
   // Free ports are tried only when the known ones did not work, and an empty list from that
   // second attempt means that the server did not come up.
   return StartPeerOnPorts(SOCK_STREAM, ports, launch, end) || !StartPeerOnFreePorts(SOCK_STREAM, 2, launch, end).empty();
}

void ProsodyServer::stop()
{
   // More than a shortcut: kill() with -1 would signal every process the test may signal, and with
   // 0 its whole process group. It also allows stop() before any start and again from the
   // destructor.
   if (m_pid <= 0)
      return;
   kill(m_pid, SIGTERM);
   if (!Reap(m_pid, std::chrono::seconds(5)))
   {
      // SIGKILL cannot be ignored, so the wait that follows needs no time limit and leaves no
      // zombie behind.
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
   }
   m_pid = -1;
}
