// The MIB compiler's tests: a run sends its output, then its completion, and loads the new
// tree; another thread is told it is busy meanwhile; a missing compiler is an internal error.
#include "mib-test-folder.h"
#include "wait-until.h"

#include <gtest/gtest.h>
#include <ovcore-comm-snmp.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{
// The messages a client would get, with a wait for the end of a run.
class CompilerClient
{
 public:
   void sendMessage(const OVCPMessage &msg)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      if (msg.getCode() == CMD_COMMAND_OUTPUT)
      {
         wchar_t chunk[1024];
         m_output += msg.getFieldAsString(VID_MESSAGE, chunk, 1024);
      }
      if (msg.getCode() == CMD_REQUEST_COMPLETED)
      {
         m_completed.push_back({msg.getId(), msg.getFieldAsUInt32(VID_RCC)});
         m_changed.notify_all();
      }
   }

   bool awaitCompletions(size_t count)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_completed.size() >= count; });
   }

   std::wstring output()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_output;
   }

   std::vector<std::pair<uint32_t, uint32_t>> completed()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_completed;
   }

 private:
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::wstring m_output;
   std::vector<std::pair<uint32_t, uint32_t>> m_completed; // request id, VID_RCC
};

class MibCompiler : public testing::Test
{
 protected:
   void SetUp() override { setenv("ORVANE_BINDIR", MIB_COMPILER_FOLDER, 1); }
   void TearDown() override { unsetenv("ORVANE_BINDIR"); }

   uint32_t compile(uint32_t requestId)
   {
      return CompileMibFiles([this](const OVCPMessage &msg) { m_client.sendMessage(msg); }, requestId);
   }

   uint32_t compileOnOtherThread(uint32_t requestId)
   {
      uint32_t rc = 0;
      std::thread([&] { rc = compile(requestId); }).join();
      return rc;
   }

   MibTestFolder m_folder;
   CompilerClient m_client;
};

std::wstring FormattedTestAddress()
{
   SNMP_Variable variable(L".1.3.6.1.4.1.57005.1.0");
   const BYTE octets[] = {10, 1, 2, 3};
   variable.setValueFromByteArray(ASN_OCTET_STRING, octets, sizeof(octets));
   wchar_t buffer[64];
   return FormatSNMPValue(&variable, buffer, 64);
}

// The tree is loaded after the completion is sent.
bool AwaitCompiledTree()
{
   return WaitUntil([] { return FormattedTestAddress() == L"10-1-2-3"; }, 10000);
}
} // namespace

TEST_F(MibCompiler, RunSendsOutputThenCompletionAndLoadsTheNewTree)
{
   ASSERT_EQ(RCC_SUCCESS, compile(7));
   ASSERT_TRUE(m_client.awaitCompletions(1));
   EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{7, RCC_SUCCESS}}), m_client.completed());
   EXPECT_NE(std::wstring::npos, m_client.output().find(L"Compiling MIB files"));
   EXPECT_TRUE(AwaitCompiledTree());
}

// While one thread's run goes on another thread is told the compiler is
// busy; the thread that started it may start another.
TEST_F(MibCompiler, SecondRunFromAnotherThreadIsBusy)
{
   std::ofstream(m_folder.file("hold")) << "";
   ASSERT_EQ(RCC_SUCCESS, compile(1));
   EXPECT_EQ(RCC_RESOURCE_BUSY, compileOnOtherThread(2));
   EXPECT_EQ(RCC_SUCCESS, compile(3));
   std::filesystem::remove(m_folder.file("hold"));
   ASSERT_TRUE(m_client.awaitCompletions(2));

   // The monitor threads gave the lock back: another thread may run now.
   uint32_t rc;
   WaitUntil([&] { return (rc = compileOnOtherThread(4)) != RCC_RESOURCE_BUSY; }, 10000);
   EXPECT_EQ(RCC_SUCCESS, rc);
   EXPECT_TRUE(m_client.awaitCompletions(3));
}

TEST_F(MibCompiler, MissingCompilerIsAnInternalErrorAndFreesTheLock)
{
   setenv("ORVANE_BINDIR", "/nonexistent-orvane-bin", 1);
   // The lock of an earlier test's last run is given back only when that
   // run's executor ends, a moment after its completion was sent.
   uint32_t rc;
   WaitUntil([&] { return (rc = compile(5)) != RCC_RESOURCE_BUSY; }, 10000);
   EXPECT_EQ(RCC_INTERNAL_ERROR, rc);
   EXPECT_EQ(RCC_INTERNAL_ERROR, compileOnOtherThread(6));
}
