// What the tests of requests on files of the data folder share: a data
// folder of the test's own (also the server's g_orvanedDataDir), the test
// client listener, and a client that connects to a session of the system
// user and takes a session key.
#pragma once

#include "connected-session.h"
#include "ovcp-test-client.h"
#include "test-listener.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-server-key.h>

#include <ovcp-crypto.h>
#include <ovdirs.h>
#include <ovshutdown.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>

class DataFolderSessionTest : public testing::Test
{
 protected:
   // The folder is /tmp/ovsession-<name>-<pid>, made empty.
   static void startWithDataFolder(const char *name)
   {
      signal(SIGPIPE, SIG_IGN);
      s_dataFolder = std::string("/tmp/ovsession-") + name + "-" + std::to_string(getpid());
      ASSERT_EQ(system(("rm -rf " + s_dataFolder + " && mkdir -p " + s_dataFolder).c_str()), 0);
      std::wstring folder(s_dataFolder.begin(), s_dataFolder.end());
      SetOrvaneDataDirectory(folder.c_str());
      wcsncpy(g_orvanedDataDir, folder.c_str(), MAX_PATH - 1);
      if (g_serverKey == nullptr)
         g_serverKey = RSAGenerateKey(2048);
      s_listener = StartTestClientListener(4);
   }
   static void TearDownTestSuite()
   {
      InitiateProcessShutdown();
      ThreadJoin(s_listener);
      SetOrvaneDataDirectory(nullptr);
      g_orvanedDataDir[0] = 0;
      system(("rm -rf " + s_dataFolder).c_str());
   }

   uint32_t connectEncrypted(std::unique_ptr<ConnectedSession> &session)
   {
      session = std::make_unique<ConnectedSession>(client);
      EXPECT_TRUE(session->connected());
      return client.startEncryption();
   }

   static inline std::string s_dataFolder;
   static inline THREAD s_listener = INVALID_THREAD_HANDLE;
   OVCPTestClient client;
};
