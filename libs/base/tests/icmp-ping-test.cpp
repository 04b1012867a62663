// ICMP echo: answers on loopback for both families, packet sizes and the fragment flag, the
// datagram socket fallback, no route, and many asynchronous pings answered once each.
#include <gtest/gtest.h>
#include "ovping.h"
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char *ResultName(uint32_t rc)
{
   switch (rc)
   {
   case ICMP_SUCCESS:
      return "success";
   case ICMP_UNREACHABLE:
      return "unreachable";
   case ICMP_TIMEOUT:
      return "timeout";
   case ICMP_RAW_SOCK_FAILED:
      return "neither a raw ICMP socket nor an ICMP datagram socket is permitted "
             "(needs root/CAP_NET_RAW or net.ipv4.ping_group_range covering this group)";
   default:
      return "API error";
   }
}

bool WriteFile(const char *path, const char *text)
{
   int fd = open(path, O_WRONLY);
   if (fd < 0)
      return false;
   bool ok = write(fd, text, strlen(text)) == static_cast<ssize_t>(strlen(text));
   close(fd);
   return ok;
}

bool BringLoopbackUp()
{
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   struct ifreq ifr;
   memset(&ifr, 0, sizeof(ifr));
   strcpy(ifr.ifr_name, "lo");
   bool ok = (ioctl(s, SIOCGIFFLAGS, &ifr) == 0);
   ifr.ifr_flags |= IFF_UP;
   ok = ok && (ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
   close(s);
   return ok;
}

// Exit codes of the isolated child beyond the ping result itself.
const int CHILD_NO_NAMESPACE = 100;
const int CHILD_SETUP_FAILED = 101;

// Runs the setup and then pings the address in a fresh process inside a
// private network namespace. Returns the ping result or a CHILD_ code.
template <typename Setup> int PingIsolated(const wchar_t *address, Setup setup)
{
   pid_t pid = fork();
   if (pid == 0)
   {
      if (unshare(CLONE_NEWNET) != 0)
         _exit(CHILD_NO_NAMESPACE);
      if (!setup())
         _exit(CHILD_SETUP_FAILED);
      _exit(static_cast<int>(IcmpPing(InetAddress::parse(address), 1, 2000, nullptr, 64, false)));
   }
   int status = 0;
   waitpid(pid, &status, 0);
   return WIFEXITED(status) ? WEXITSTATUS(status) : CHILD_SETUP_FAILED;
}

// As an unprivileged user only the ICMP datagram socket, governed by the
// namespace's own ping_group_range, can work.
int PingUnprivileged(const wchar_t *address, const char *pingGroupRange)
{
   return PingIsolated(address,
                       [pingGroupRange]
                       {
                          return BringLoopbackUp() && WriteFile("/proc/sys/net/ipv4/ping_group_range", pingGroupRange) &&
                                 (setgid(65534) == 0) && (setuid(65534) == 0);
                       });
}

} // namespace

TEST(IcmpPing, AnswersOnLoopback)
{
   for (const wchar_t *text : {L"127.0.0.1", L"::1"})
   {
      uint32_t rtt = 0xFFFFFFFF;
      uint32_t rc = IcmpPing(InetAddress::parse(text), 3, 2000, &rtt, 46, false);
      EXPECT_EQ(rc, static_cast<uint32_t>(ICMP_SUCCESS)) << text << ": " << ResultName(rc);
      if (rc == ICMP_SUCCESS)
      {
         EXPECT_LT(rtt, 2000u) << text;
      }
   }
}

TEST(IcmpPing, PacketSizesAndFragmentFlag)
{
   // Sizes out of range are clamped; a large packet with fragmentation
   // allowed still gets through, and loopback's MTU takes 8192 without it.
   struct Case
   {
      uint32_t size;
      bool dontFragment;
   } cases[] = {{0, false}, {28, true}, {1500, false}, {20000, false}, {8192, true}};
   for (const auto &c : cases)
   {
      for (const wchar_t *text : {L"127.0.0.1", L"::1"})
      {
         uint32_t rc = IcmpPing(InetAddress::parse(text), 1, 2000, nullptr, c.size, c.dontFragment);
         EXPECT_EQ(rc, static_cast<uint32_t>(ICMP_SUCCESS)) << text << " size " << c.size << ": " << ResultName(rc);
      }
   }
}

TEST(IcmpPing, InvalidAddressIsApiError)
{
   EXPECT_EQ(IcmpPing(InetAddress(), 1, 100, nullptr, 46, false), static_cast<uint32_t>(ICMP_API_ERROR));
}

TEST(IcmpPing, DatagramSocketFallback)
{
   for (const wchar_t *address : {L"127.0.0.1", L"::1"})
   {
      int rc = PingUnprivileged(address, "0 2147483647");
      if (rc == CHILD_NO_NAMESPACE)
         GTEST_SKIP() << "cannot create a network namespace here, so the unprivileged path cannot be isolated";
      ASSERT_NE(rc, CHILD_SETUP_FAILED) << "could not prepare the unprivileged namespace";
      EXPECT_EQ(rc, ICMP_SUCCESS) << address << ": " << ResultName(static_cast<uint32_t>(rc));

      EXPECT_EQ(PingUnprivileged(address, "1 0"), ICMP_RAW_SOCK_FAILED) << address;
   }
}

// In a new namespace the loopback interface is down, so there is no route.
TEST(IcmpPing, NoRouteIsUnreachable)
{
   int rc = PingIsolated(L"127.0.0.1", [] { return true; });
   if (rc == CHILD_NO_NAMESPACE)
      GTEST_SKIP() << "cannot create a network namespace here";
   EXPECT_EQ(rc, ICMP_UNREACHABLE) << ResultName(static_cast<uint32_t>(rc));
}

// Every echo of the batch shares the service's sockets; each callback comes
// once, with its own target's answer.
TEST(IcmpPingAsync, PingsStartedTogetherAreEachAnsweredOnce)
{
   std::vector<InetAddress> targets;
   for (int host = 1; host <= 250; host++)
      targets.push_back(InetAddress(0x7F000000 | (3u << 16) | static_cast<uint32_t>(host)));
   targets.push_back(InetAddress::parse(L"::1"));
   std::mutex lock;
   std::condition_variable done;
   std::map<size_t, std::vector<uint32_t>> results;
   size_t answered = 0;
   for (size_t i = 0; i < targets.size(); i++)
      IcmpPingAsync(targets[i], 2, 2000, 46,
                    [&, i](uint32_t result, uint32_t)
                    {
                       std::lock_guard<std::mutex> guard(lock);
                       results[i].push_back(result);
                       answered++;
                       done.notify_one();
                    });
   std::unique_lock<std::mutex> guard(lock);
   done.wait(guard, [&] { return answered >= targets.size(); });
   for (size_t i = 0; i < targets.size(); i++)
      EXPECT_EQ(results[i], std::vector<uint32_t>{ICMP_SUCCESS}) << targets[i].toString().cstr() << ": " << ResultName(results[i].at(0));
}

TEST(IcmpPingAsync, AnInvalidAddressIsAnApiErrorAtOnce)
{
   uint32_t result = ICMP_SUCCESS;
   IcmpPingAsync(InetAddress(), 1, 100, 46, [&result](uint32_t rc, uint32_t) { result = rc; });
   EXPECT_EQ(result, static_cast<uint32_t>(ICMP_API_ERROR));
}
