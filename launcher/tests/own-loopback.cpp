// The server's listeners take fixed ports (local administration on
// 127.0.0.1:21784, traps on 162, mobile devices on 4747). So that the
// servers a test program starts neither meet another server of the machine
// there nor take those ports from it, a program run as root moves into a
// network namespace of its own, with a loopback of its own, before main
// runs; the servers and tools it starts inherit the namespace. Without root
// the program stays on the machine's loopback.
//
// The PostgreSQL test server listens on the machine's loopback only, so
// inside the namespace it is reached through its Unix socket: the program
// reads its facts from a copy whose host is the socket folder.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const std::string HOST_KEY = "ORVANE_TEST_PG_HOST=";
const std::string SOCKET_FOLDER_KEY = "ORVANE_TEST_PG_SOCKET_DIR=";

// The copy of the PostgreSQL facts, removed when the program ends.
class SocketFacts
{
   std::string m_path;

 public:
   ~SocketFacts()
   {
      if (!m_path.empty())
         unlink(m_path.c_str());
   }

   void writeFrom(const char *original)
   {
      std::ifstream in(original);
      std::vector<std::string> lines;
      std::string line, socketFolder;
      while (std::getline(in, line))
      {
         if (line.starts_with(SOCKET_FOLDER_KEY))
            socketFolder = line.substr(SOCKET_FOLDER_KEY.size());
         lines.push_back(line);
      }
      if (socketFolder.empty())
         return;
      char path[] = "/tmp/ovpg-socket-env.XXXXXX";
      int fd = mkstemp(path);
      if (fd == -1)
         return;
      close(fd);
      m_path = path;
      std::ofstream out(m_path);
      for (const std::string &fact : lines)
         out << (fact.starts_with(HOST_KEY) ? HOST_KEY + socketFolder : fact) << "\n";
      setenv("ORVANE_TEST_PG_ENV", m_path.c_str(), 1);
   }
};

SocketFacts s_socketFacts;

bool EnterOwnLoopback()
{
   if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0)
      return false;
   // A new namespace's loopback is down; every connection would fail.
   if (system("ip link set lo up") != 0)
   {
      fputs("cannot bring up the loopback of the test's own network namespace (ip link set lo up failed)\n", stderr);
      exit(1);
   }
   const char *facts = getenv("ORVANE_TEST_PG_ENV");
   if (facts != nullptr)
      s_socketFacts.writeFrom(facts);
   return true;
}

const bool s_ownLoopback = EnterOwnLoopback();
} // namespace
