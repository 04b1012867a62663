// The upload comparison: a file of seeded random bytes in a temporary folder, a throw-away sshd
// for scp, and each side timed over one whole copy that counts only when it arrived complete.
#include "upload-bench.h"

#include <ovinetaddr.h>
#include <ovsrv-agent-connection.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <vector>

static const char *const UPLOAD_NAME = "upload.bin";

static bool WriteRandomFile(const std::string &path, int sizeMB)
{
   std::ofstream out(path, std::ios::binary);
   std::mt19937_64 random(42);
   std::vector<uint64_t> block(131072 / sizeof(uint64_t));
   for (int i = 0; i < sizeMB * 8; i++)
   {
      for (uint64_t &word : block)
         word = random();
      out.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(block.size() * sizeof(uint64_t)));
   }
   return out.good();
}

static std::string ReadEnvValue(const std::string &file, const std::string &name)
{
   std::ifstream in(file);
   std::string line;
   while (std::getline(in, line))
   {
      if (line.rfind(name + "=", 0) != 0)
         continue;
      std::string value = line.substr(name.size() + 1);
      if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"'))
         value = value.substr(1, value.size() - 2);
      return value;
   }
   return std::string();
}

static off_t FileSize(const std::string &path)
{
   struct stat st;
   return (stat(path.c_str(), &st) == 0) ? st.st_size : -1;
}

static double SecondsOf(const std::function<bool()> &work)
{
   auto start = std::chrono::steady_clock::now();
   if (!work())
      return 0;
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

UploadBench::UploadBench(int sizeMB) : m_megabytes(sizeMB)
{
   char pattern[] = "/tmp/agent-bench-XXXXXX";
   if (mkdtemp(pattern) == nullptr)
      return;
   m_folder = pattern;
   for (const std::string &folder : {agentFolder(), m_folder + "/sshd", m_folder + "/scp"})
      std::filesystem::create_directories(folder);
   m_file = m_folder + "/" + UPLOAD_NAME;
   if (WriteRandomFile(m_file, sizeMB))
      m_sshdStarted = startSshd();
}

bool UploadBench::startSshd()
{
   std::string state = m_folder + "/sshd";
   std::string command = "bash '" ORVANE_SOURCE_DIR "/scripts/sshd-test-server.sh' start '" + state + "' >/dev/null";
   if (system(command.c_str()) != 0)
   {
      fprintf(stderr, "agent-bench: the test sshd did not start; no upload figures\n");
      return false;
   }
   std::string envFile = state + "/ssh.env";
   m_sshPort = ReadEnvValue(envFile, "ORVANE_TEST_SSH_PORT");
   m_sshUser = ReadEnvValue(envFile, "ORVANE_TEST_SSH_USER");
   m_sshKey = ReadEnvValue(envFile, "ORVANE_TEST_SSH_KEY");
   m_sshKnownHosts = ReadEnvValue(envFile, "ORVANE_TEST_SSH_KNOWN_HOSTS");
   return true;
}

UploadBench::~UploadBench()
{
   if (m_sshdStarted)
      system(("bash '" ORVANE_SOURCE_DIR "/scripts/sshd-test-server.sh' stop '" + m_folder + "/sshd' >/dev/null").c_str());
   if (!m_folder.empty())
      std::filesystem::remove_all(m_folder);
}

double UploadBench::agentRate(uint16_t port, const wchar_t *secret, EVP_PKEY *key)
{
   auto link = std::make_shared<AgentConnection>(InetAddress(INADDR_LOOPBACK), port, secret, false);
   link->setEncryptionPolicy(3);
   if (!link->connect(key))
      return 0;
   std::wstring localFile(m_file.begin(), m_file.end());
   std::wstring destination(UPLOAD_NAME, UPLOAD_NAME + strlen(UPLOAD_NAME));
   double seconds = SecondsOf([&] { return link->uploadFile(localFile.c_str(), destination.c_str()) == ERR_SUCCESS; });
   link->disconnect();
   std::string received = agentFolder() + "/" + UPLOAD_NAME;
   bool complete = FileSize(received) == FileSize(m_file);
   remove(received.c_str());
   return (seconds > 0 && complete) ? m_megabytes / seconds : 0;
}

double UploadBench::scpRate()
{
   std::string target = m_folder + "/scp/" + UPLOAD_NAME;
   std::string command = "scp -q -o BatchMode=yes -P " + m_sshPort + " -i '" + m_sshKey + "' -o UserKnownHostsFile='" +
                         m_sshKnownHosts + "' '" + m_file + "' '" + m_sshUser + "@127.0.0.1:" + target + "'";
   double seconds = SecondsOf([&] { return system(command.c_str()) == 0; });
   bool complete = FileSize(target) == FileSize(m_file);
   remove(target.c_str());
   return (seconds > 0 && complete) ? m_megabytes / seconds : 0;
}
