// The Oxidized stand-in started as a child process and its files: the test
// CA and server certificate, the script, the request log and the port it
// chose.
#include "oxidized-peer.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
bool Run(const std::string &command)
{
   return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

bool MakeCertificates(const std::string &folder)
{
   std::ofstream(folder + "/server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
   return Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=oxidized-test-ca -keyout " + folder + "/ca.key -out " + folder +
              "/ca.pem") &&
          Run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + folder + "/server.key -out " + folder + "/server.csr") &&
          Run("openssl x509 -req -in " + folder + "/server.csr -CA " + folder + "/ca.pem -CAkey " + folder +
              "/ca.key -CAcreateserial -days 2 -extfile " + folder + "/server.ext -out " + folder + "/server.pem");
}
} // namespace

OxidizedPeer::OxidizedPeer(const std::string &nodeSource, const std::string &token)
{
   char folder[] = "/tmp/oxidized-peer-XXXXXX";
   if (mkdtemp(folder) == nullptr)
      return;
   m_folder = folder;
   m_caFile = m_folder + "/ca.pem";
   if (!MakeCertificates(m_folder))
   {
      ADD_FAILURE() << "cannot make the test certificates";
      return;
   }
   script("{}");
   std::string portFile = m_folder + "/port";
   m_pid = fork();
   if (m_pid == 0)
   {
      std::string cert = m_folder + "/server.pem", key = m_folder + "/server.key", scriptFile = m_folder + "/script.json",
                  log = m_folder + "/requests.log";
      execlp("python3", "python3", FAKE_OXIDIZED, "--cert", cert.c_str(), "--key", key.c_str(), "--port-file", portFile.c_str(), "--script",
             scriptFile.c_str(), "--log", log.c_str(), "--source", nodeSource.c_str(), "--token", token.c_str(), nullptr);
      _exit(127);
   }
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
   while ((m_port == 0) && (std::chrono::steady_clock::now() < deadline))
   {
      m_port = atoi(ReadFile(portFile).c_str());
      if (m_port == 0)
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
   }
   EXPECT_NE(m_port, 0) << "the Oxidized stand-in did not start";
}

OxidizedPeer::~OxidizedPeer()
{
   if (m_pid > 0)
   {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
   }
   if (!m_folder.empty())
      Run("rm -rf " + m_folder);
}

void OxidizedPeer::script(const std::string &document) const
{
   std::string file = m_folder + "/script.json";
   std::ofstream(file + ".tmp") << document;
   rename((file + ".tmp").c_str(), file.c_str());
}

std::vector<std::string> OxidizedPeer::requests() const
{
   std::vector<std::string> lines;
   std::istringstream log(ReadFile(m_folder + "/requests.log"));
   for (std::string line; std::getline(log, line);)
      lines.push_back(line);
   return lines;
}

void OxidizedPeer::clearRequests() const
{
   std::ofstream(m_folder + "/requests.log", std::ios::trunc);
}
