// What the dispatcher's tests share: the CMDTEST module loaded once into the
// server's module list, the "CLIENT" pool, the server key, a data folder of
// their own (handlers that write files, such as the configuration export,
// must not depend on whether the machine has the installed one), a short key
// exchange time-out, and a session without a socket that keeps its replies.
#pragma once

#include "recording-client-session.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-kernel-server-key.h>

#include <ovcp-crypto.h>
#include <ovdirs.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class DispatchTest : public testing::Test
{
 public:
   static void SetUpTestSuite()
   {
      if (g_serverKey == nullptr)
         g_serverKey = RSAGenerateKey(2048);
      ASSERT_EQ(system(("rm -rf " + dataFolder() + " && mkdir -p " + dataFolder()).c_str()), 0);
      // One string: iterators of two temporaries would not span a range.
      std::string narrow = dataFolder();
      std::wstring folder(narrow.begin(), narrow.end());
      SetOrvaneDataDirectory(folder.c_str());
      g_clientThreadPool = ThreadPoolCreate(L"CLIENT", 2, 4);
      static bool loaded = false;
      if (!loaded)
      {
         g_moduleLoadList.clear();
         g_moduleLoadList.add(L"" CLIENT_COMMAND_MODULE);
         ASSERT_TRUE(LoadServerModules());
         loaded = true;
      }
   }
   static void TearDownTestSuite()
   {
      ThreadPoolDestroy(g_clientThreadPool);
      g_clientThreadPool = nullptr;
      SetOrvaneDataDirectory(nullptr);
      system(("rm -rf " + dataFolder()).c_str());
   }

 protected:
   RecordingClientSession session;

   static std::string dataFolder() { return "/tmp/ovdispatch-" + std::to_string(getpid()); }

   void SetUp() override
   {
      g_clientKeyExchangeTimeout = 200;
      takeOffered();
   }
   void TearDown() override { EXPECT_TRUE(waitForIdle(session)); }

   // True once no request of the session runs any more (bounded).
   static bool waitForIdle(const RecordingClientSession &s)
   {
      auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while ((s.getPendingRequests() != 0) && (std::chrono::steady_clock::now() < limit))
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return s.getPendingRequests() == 0;
   }

   static const OVMODULE &module()
   {
      for (const OVMODULE &m : g_moduleList)
         if (wcscmp(m.name, L"CMDTEST") == 0)
            return m;
      ADD_FAILURE() << "CMDTEST is not loaded";
      return *g_moduleList.get(0);
   }
   // The codes the module was offered since the last call.
   static std::vector<uint16_t> takeOffered()
   {
      auto take = reinterpret_cast<size_t (*)(uint16_t *, size_t)>(dlsym(module().handle, "ClientCommandModuleTakeOffered"));
      uint16_t codes[64];
      size_t count = take(codes, 64);
      return std::vector<uint16_t>(codes, codes + std::min<size_t>(count, 64));
   }
   static OVCPMessage *takeKept()
   {
      auto take = reinterpret_cast<OVCPMessage *(*)()>(dlsym(module().handle, "ClientCommandModuleTakeKept"));
      return take();
   }
};
