// A client that trickles a frame one byte at a time, through raw-peer.sh
// (socat), slower than the first-packet time-out. Its first byte stops the
// first-packet timer and every later byte re-arms the idle wait, so the
// frame alone would hold the session slot for as long as the client keeps
// sending; the login deadline is what ends it. In a program of its own,
// since the registry reads the login time-out once, at start-up.
#include "client-port-fixture.h"
#include "log-capture.h"

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

extern char **environ;

namespace
{
constexpr uint32_t LOGIN_TIMEOUT_SECONDS = 2;
constexpr uint32_t FIRST_PACKET_TIMEOUT_MS = 1000;
// One byte every 1.5 s: a 256-byte frame would take more than six minutes.
constexpr int BYTE_INTERVAL_MS = 1500;
constexpr uint32_t FRAME_SIZE = 256;

// raw-peer.sh in a process group of its own, ended with its socat when the
// test is done.
class RawPeer
{
 public:
   RawPeer(const std::string &file, int byteIntervalMs)
   {
      std::string port = std::to_string(GetClientListenerPort()), interval = std::to_string(byteIntervalMs);
      const char *argv[] = {"bash", RAW_PEER_SCRIPT, "127.0.0.1", port.c_str(), file.c_str(), interval.c_str(), "1", nullptr};
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
      if (posix_spawnp(&m_pid, "bash", nullptr, &attributes, const_cast<char *const *>(argv), environ) != 0)
         m_pid = -1;
      posix_spawnattr_destroy(&attributes);
   }
   ~RawPeer()
   {
      if (m_pid <= 0)
         return;
      kill(-m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
   }
   bool started() const { return m_pid > 0; }

 private:
   pid_t m_pid = -1;
};

// A whole keep-alive frame of FRAME_SIZE bytes: its one text field pads it.
std::string WriteFrameFile()
{
   OVCPMessage msg(CMD_KEEPALIVE, 1);
   msg.setField(VID_MESSAGE, std::wstring(FRAME_SIZE / 2, L'x').c_str());
   OVCP_MESSAGE *raw = msg.serialize(false);
   char path[] = "/tmp/slow-frame-XXXXXX";
   int fd = mkstemp(path);
   EXPECT_GE(fd, 0);
   size_t size = ntohl(raw->size);
   EXPECT_EQ(write(fd, raw, size), static_cast<ssize_t>(size));
   close(fd);
   MemFree(raw);
   return path;
}
} // namespace

class ClientPortSlowFrameTest : public ClientPortTest
{
 protected:
   static void SetUpTestSuite()
   {
      StartClientPortListener(&s_listener, 4, 1, LOGIN_TIMEOUT_SECONDS);
      g_clientFirstPacketTimeout = FIRST_PACKET_TIMEOUT_MS;
   }
};

TEST_F(ClientPortSlowFrameTest, ATrickledFrameIsEndedByTheLoginTimeout)
{
   std::string frame = WriteFrameFile();
   LogCapture log(5);
   {
      RawPeer peer(frame, BYTE_INTERVAL_MS);
      ASSERT_TRUE(peer.started());
      ASSERT_TRUE(WaitUntil([] { return GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 1; }, 10000)) << "socat did not connect";
      EXPECT_TRUE(WaitUntil([] { return GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 0; }, 30000))
          << "the trickling client still holds its session";
   }
   unlink(frame.c_str());
   EXPECT_TRUE(log.contains(L"not logged in within the time limit"));
   EXPECT_FALSE(log.contains(L"Socket poll error (1)")) << "the first byte stopped the first-packet timer";
}
