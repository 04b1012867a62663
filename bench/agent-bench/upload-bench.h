// File upload to the test agent beside scp of the same file to the
// throw-away sshd (scripts/sshd-test-server.sh), both from this machine's
// loopback. The file is random bytes, so compression cannot help either side.
#pragma once

#include <cstdint>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

class UploadBench
{
   std::string m_folder;    // holds the file, the agent's root and the sshd state
   std::string m_file;
   std::string m_sshPort, m_sshUser, m_sshKey, m_sshKnownHosts;
   double m_megabytes;
   bool m_sshdStarted = false;

   bool startSshd();

 public:
   explicit UploadBench(int sizeMB);
   ~UploadBench();
   UploadBench(const UploadBench &) = delete;
   UploadBench &operator=(const UploadBench &) = delete;

   // The folder the test agent keeps its files in.
   std::string agentFolder() const { return m_folder + "/agent"; }
   bool isReady() const { return m_sshdStarted; }

   // MB/s of one upload through an encrypted link (policy 3), as scp
   // encrypts; 0 when it failed or the copy is incomplete (scpRate too).
   double agentRate(uint16_t port, const wchar_t *secret, EVP_PKEY *key);
   // MB/s of one scp of the same file.
   double scpRate();
};
