// Test peers beyond the loopback: a network namespace joined to this host by
// a veth pair, and to other namespaces by more; the pair's host end gives
// this host an address beside loopback and its far end can be made a
// neighbour in this host's ARP table, so that no test needs the machine to
// have either; a socket of the test opened inside the namespace has every
// port there free. A subnet behind one on which no address answers; rsyslogd
// on a configuration of the test's own, in this host's namespace or in one
// of these; snmpd answering inside a namespace; lldpd with its LLDP-MIB
// served by snmpd over AgentX inside one. Names and addresses are made of
// the process id, so concurrent runs do not meet. Namespaces need root (ip
// netns); unavailable() tells why one is not there.
#pragma once

#include "peer-ports.h"

#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline bool RunQuietly(const std::string &command)
{
   return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What the command prints on its standard output.
inline std::string OutputOf(const std::string &command)
{
   std::string text;
   FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
   if (pipe == nullptr)
      return text;
   char buffer[512];
   while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
      text += buffer;
   pclose(pipe);
   return text;
}

// The host end holds the first address of the /30 at network (host byte
// order), the far end inside the namespace the second.
class NetworkNamespace
{
 public:
   NetworkNamespace(const std::string &prefix, uint32_t network)
       : m_name(prefix + std::to_string(getpid())), m_hostEnd(prefix.substr(0, 3) + "h" + std::to_string(getpid())),
         m_farEnd(prefix.substr(0, 3) + "f" + std::to_string(getpid())), m_network(network)
   {
      std::string holder = waitUntilSubnetIsFree();
      if (!holder.empty())
      {
         m_unavailable = "another interface of this host still holds the subnet: " + holder;
         return;
      }
      if (!RunQuietly("ip netns add " + m_name))
      {
         m_unavailable = "no network namespace can be made here (ip netns add failed; root is needed)";
         return;
      }
      char text[64];
      std::string hostAddress = std::string(hostEnd().toStringA(text)) + "/30";
      std::string farAddress = std::string(farEnd().toStringA(text)) + "/30";
      if (!RunQuietly("ip link add " + m_hostEnd + " type veth peer name " + m_farEnd) ||
          !RunQuietly("ip link set " + m_farEnd + " netns " + m_name) || !RunQuietly("ip addr add " + hostAddress + " dev " + m_hostEnd) ||
          !RunQuietly("ip link set " + m_hostEnd + " up") || !run("ip addr add " + farAddress + " dev " + m_farEnd) ||
          !run("ip link set " + m_farEnd + " up"))
         m_unavailable = "the veth pair into the namespace cannot be set up";
      else if (!waitForCarrier())
         m_unavailable = "the veth pair into the namespace never came up";
   }
   // The next namespace of the process takes the same subnet, so the pair
   // must be gone before this returns.
   ~NetworkNamespace()
   {
      RunQuietly("ip link del " + m_hostEnd);
      RunQuietly("ip netns del " + m_name);
      if (m_unavailable.empty())
         waitUntilSubnetIsFree();
   }
   NetworkNamespace(const NetworkNamespace &) = delete;
   NetworkNamespace &operator=(const NetworkNamespace &) = delete;

   // Empty when the namespace is there, else the reason it is not.
   const std::string &unavailable() const { return m_unavailable; }
   const std::string &name() const { return m_name; }
   const std::string &hostInterface() const { return m_hostEnd; }
   InetAddress hostEnd() const { return InetAddress(m_network + 1); }
   InetAddress farEnd() const { return InetAddress(m_network + 2); }
   // The command run inside the namespace, its output dropped.
   bool run(const std::string &command) const { return RunQuietly("ip netns exec " + m_name + " " + command); }

   // Runs body on this thread inside the namespace, so that the sockets it
   // opens and the threads it starts belong there, where no other program
   // holds a port; the thread is back in its own namespace after. False,
   // without running body, when the thread cannot enter it.
   template <typename Body> bool runWithin(Body body) const
   {
      int inside = open(("/run/netns/" + m_name).c_str(), O_RDONLY | O_CLOEXEC);
      int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
      bool entered = (inside >= 0) && (home >= 0) && (setns(inside, CLONE_NEWNET) == 0);
      if (entered)
      {
         body();
         setns(home, CLONE_NEWNET);
      }
      if (inside >= 0)
         close(inside);
      if (home >= 0)
         close(home);
      return entered;
   }

   // Enters the far end in this host's ARP table with the MAC address its
   // interface really has, as a permanent entry that no timer ages out and
   // that goes with the pair; MacAddress::NONE when it cannot. Nothing has
   // to cross the link for it, so the entry is there at once.
   MacAddress enterFarEndAsNeighbour() const
   {
      std::string text = OutputOf("ip netns exec " + m_name + " cat /sys/class/net/" + m_farEnd + "/address");
      MacAddress mac = MacAddress::parse(text.substr(0, text.find('\n')).c_str());
      char address[64], macText[64];
      if (!mac.isValid() || !RunQuietly("ip neigh replace " + std::string(farEnd().toStringA(address)) + " lladdr " +
                                        std::string(mac.toStringA(macText)) + " dev " + m_hostEnd + " nud permanent"))
         return MacAddress::NONE;
      return mac;
   }

 private:
   // The kernel gives a veth end its carrier a while after both ends are
   // set up, and drops what is sent before: a first SYN or ARP request
   // lost that way costs a retry of a second or more, longer than a short
   // time-out under test.
   bool waitForCarrier() const
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!isUp(OutputOf("cat /sys/class/net/" + m_hostEnd + "/operstate")) ||
             !isUp(OutputOf("ip netns exec " + m_name + " cat /sys/class/net/" + m_farEnd + "/operstate")))
      {
         if (std::chrono::steady_clock::now() >= deadline)
            return false;
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return true;
   }
   static bool isUp(const std::string &operstate) { return operstate.compare(0, 2, "up") == 0; }

   // A host end left by a namespace before, still being torn down or never
   // deleted, would take this subnet's packets: pings and ARP entries would
   // come from its far end, not this one's. What holds the subnet after a
   // bounded wait, or empty once nothing does.
   std::string waitUntilSubnetIsFree() const
   {
      char text[64];
      std::string command = "ip -o -4 addr show to " + std::string(InetAddress(m_network).toStringA(text)) + "/30";
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      std::string holder = OutputOf(command);
      while (!holder.empty() && (std::chrono::steady_clock::now() < deadline))
      {
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
         holder = OutputOf(command);
      }
      return holder;
   }

   std::string m_name;
   std::string m_hostEnd;
   std::string m_farEnd;
   uint32_t m_network;
   std::string m_unavailable;
};

// A veth pair between two namespaces: the first address of the /30 at
// network (host byte order) in a, the second in b. It goes with either
// namespace.
class NamespaceLink
{
 public:
   NamespaceLink(const NetworkNamespace &a, const NetworkNamespace &b, const std::string &prefix, uint32_t network)
       : m_inA(prefix + "a" + std::to_string(getpid())), m_inB(prefix + "b" + std::to_string(getpid())), m_network(network)
   {
      char text[64];
      std::string addressA = std::string(InetAddress(network + 1).toStringA(text)) + "/30";
      std::string addressB = std::string(InetAddress(network + 2).toStringA(text)) + "/30";
      if (!a.unavailable().empty() || !b.unavailable().empty())
         m_unavailable = "a namespace of the link is not there";
      else if (!RunQuietly("ip link add " + m_inA + " netns " + a.name() + " type veth peer name " + m_inB + " netns " + b.name()) ||
               !a.run("ip addr add " + addressA + " dev " + m_inA) || !a.run("ip link set " + m_inA + " up") ||
               !b.run("ip addr add " + addressB + " dev " + m_inB) || !b.run("ip link set " + m_inB + " up"))
         m_unavailable = "the veth pair between " + a.name() + " and " + b.name() + " cannot be set up";
   }

   const std::string &unavailable() const { return m_unavailable; }
   const std::string &interfaceInA() const { return m_inA; }
   const std::string &interfaceInB() const { return m_inB; }
   InetAddress addressInA() const { return InetAddress(m_network + 1, 30); }
   InetAddress addressInB() const { return InetAddress(m_network + 2, 30); }

 private:
   std::string m_inA;
   std::string m_inB;
   uint32_t m_network;
   std::string m_unavailable;
};

// A subnet on which no address answers: packets to it go into a namespace
// that forwards them into a blackhole, so no address answers, not even with
// an error, and this host keeps one neighbour entry only. The default /23
// lies in 198.18.20.0 to 198.18.239.255, larger ones in 198.19.0.0/16; the
// veth pair takes the /30 at its start. Concurrent runs claim their subnet
// with a route the kernel adds only once, so two never share one.
class SilentSubnet
{
 public:
   // prefixLength 16 to 23.
   explicit SilentSubnet(int prefixLength = 23) : m_prefixLength(prefixLength), m_network(ClaimNetwork(prefixLength))
   {
      if (m_network == 0)
      {
         m_unavailable = "no silent subnet is free (ip route add failed for every candidate; root is needed)";
         return;
      }
      m_namespace = std::make_unique<NetworkNamespace>("ovsilent", m_network);
      char text[64];
      if (!m_namespace->unavailable().empty() || !m_namespace->run("sysctl -w net.ipv4.ip_forward=1") ||
          !m_namespace->run("ip route add blackhole " + subnet()) ||
          !RunQuietly("ip route replace " + subnet() + " via " + std::string(m_namespace->farEnd().toStringA(text)) + " dev " +
                      m_namespace->hostInterface()))
      {
         m_unavailable = m_namespace->unavailable().empty() ? "the route into the namespace cannot be set up" : m_namespace->unavailable();
         m_namespace.reset();
         RunQuietly("ip route del " + subnet());
      }
   }
   // The route goes with the host end of the veth pair; the claim with it.
   ~SilentSubnet() = default;
   SilentSubnet(const SilentSubnet &) = delete;
   SilentSubnet &operator=(const SilentSubnet &) = delete;

   const std::string &unavailable() const { return m_unavailable; }
   // The namespace behind the subnet, for peers that run there.
   const std::string &namespaceName() const
   {
      static const std::string none;
      return m_namespace ? m_namespace->name() : none;
   }
   // Of the default /23.
   static constexpr int SILENT_ADDRESSES = 508;
   // The addresses that never answer: all but the four of the veth pair's
   // /30 at the start.
   int silentAddresses() const { return (1 << (32 - m_prefixLength)) - 4; }
   // The n-th address (0 to silentAddresses() - 1) after the veth pair's.
   InetAddress silentAddress(int n) const { return InetAddress(m_network + 4 + static_cast<uint32_t>(n)); }

 private:
   static std::string Subnet(uint32_t network, int prefixLength)
   {
      char text[64];
      return std::string(InetAddress(network).toStringA(text)) + "/" + std::to_string(prefixLength);
   }
   std::string subnet() const { return Subnet(m_network, m_prefixLength); }

   // The candidates start at one made of the process id; a taken one is
   // passed over, and when all are taken the claim is tried again until
   // another run lets one go, for a bounded time. 0 when none was claimed.
   static uint32_t ClaimNetwork(int prefixLength)
   {
      uint32_t first, blockSize, blocks;
      if (prefixLength == 23)
      {
         first = 0xC6121400;
         blockSize = 0x200;
         blocks = 110;
      }
      else
      {
         first = 0xC6130000;
         blockSize = 1u << (32 - prefixLength);
         blocks = 0x10000 / blockSize;
      }
      uint32_t start = static_cast<uint32_t>(getpid()) % blocks;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      do
      {
         for (uint32_t i = 0; i < blocks; i++)
         {
            uint32_t network = first + (start + i) % blocks * blockSize;
            if (RunQuietly("ip route add blackhole " + Subnet(network, prefixLength)))
               return network;
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(200));
      } while (std::chrono::steady_clock::now() < deadline);
      return 0;
   }

   int m_prefixLength;
   // The network address, host byte order.
   uint32_t m_network;
   std::unique_ptr<NetworkNamespace> m_namespace;
   std::string m_unavailable;
};

// The first address of this process's block of PEER_BLOCK_NETWORKS /30s in
// 198.18.240.0 to 198.18.255.255, clear of the silent subnets. Two test
// processes given one subnet would route each other's packets, so a block
// is reserved for the process's whole life by a lock on a file named after
// it, which the system drops when the process ends; one that the id of the
// process names is tried first. Without a free block, the process id's own.
constexpr uint32_t PEER_NETWORKS_BASE = 0xC612F000;
constexpr uint32_t PEER_BLOCK_NETWORKS = 4;
constexpr uint32_t PEER_BLOCKS = 1024 / PEER_BLOCK_NETWORKS;

// A process that died without its destructors (killed, crashed) leaves its
// host ends behind, still holding addresses of the block it had: they
// would answer for the block's next owner. Holding the block's lock, the
// owner knows they are nobody's and deletes them.
inline void RemoveLeftoversOfBlock(uint32_t first)
{
   char text[64];
   std::string listing = OutputOf("ip -o -4 addr show to " + std::string(InetAddress(first).toStringA(text)) + "/28");
   size_t start = 0;
   while (start < listing.size())
   {
      size_t end = listing.find('\n', start);
      std::string line = listing.substr(start, (end == std::string::npos) ? std::string::npos : end - start);
      start = (end == std::string::npos) ? listing.size() : end + 1;
      // "index: name    inet address/prefix ..."
      size_t nameStart = line.find(": ");
      if (nameStart == std::string::npos)
         continue;
      nameStart += 2;
      size_t nameEnd = line.find_first_of(" @", nameStart);
      std::string name = line.substr(nameStart, nameEnd - nameStart);
      if (!name.empty() && (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-") == std::string::npos))
         RunQuietly("ip link del " + name);
   }
}

inline uint32_t ReservedPeerBlock()
{
   static const uint32_t block = []
   {
      uint32_t preferred = static_cast<uint32_t>(getpid()) % PEER_BLOCKS;
      for (uint32_t i = 0; i < PEER_BLOCKS; i++)
      {
         uint32_t candidate = (preferred + i) % PEER_BLOCKS;
         std::string path = "/tmp/orvane-test-peer-network-" + std::to_string(candidate) + ".lock";
         int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
         if (fd < 0)
            continue;
         if (flock(fd, LOCK_EX | LOCK_NB) == 0)
         {
            RemoveLeftoversOfBlock(PEER_NETWORKS_BASE + candidate * PEER_BLOCK_NETWORKS * 4);
            return candidate; // the descriptor stays open: the lock is the reservation
         }
         close(fd);
      }
      return preferred;
   }();
   return PEER_NETWORKS_BASE + block * PEER_BLOCK_NETWORKS * 4;
}

// A namespace with one reachable peer address (farEnd): a /30 of this
// process's block, the same on every call.
inline uint32_t PeerNetwork()
{
   return ReservedPeerBlock();
}

// The n-th of count consecutive /30s of the block (count at most
// PEER_BLOCK_NETWORKS), for count namespaces each reachable from this host.
inline uint32_t PeerNetwork(int n, int count)
{
   return (count <= static_cast<int>(PEER_BLOCK_NETWORKS)) ? ReservedPeerBlock() + static_cast<uint32_t>(n) * 4 : 0;
}

// rsyslogd in the foreground, with every file in a temporary folder of its
// own; stopped when this goes.
class RsyslogPeer
{
 public:
   // globalOptions go into the global() statement beside the work folder;
   // rules (inputs and actions) follow it. With a namespace, rsyslogd runs
   // inside it.
   RsyslogPeer(const std::string &name, const std::string &globalOptions, const std::string &rules,
               const NetworkNamespace *inside = nullptr)
       : m_folder("/tmp/" + name + "-" + std::to_string(getpid()))
   {
      mkdir(m_folder.c_str(), 0700);
      std::string config = m_folder + "/rsyslog.conf";
      FILE *f = fopen(config.c_str(), "w");
      if (f == nullptr)
         return;
      fprintf(f, "global(workDirectory=\"%s\" %s)\n%s", m_folder.c_str(), globalOptions.c_str(), rules.c_str());
      fclose(f);
      std::string pidFile = m_folder + "/rsyslogd.pid";
      std::vector<const char *> argv;
      if (inside != nullptr)
         argv.insert(argv.end(), {"ip", "netns", "exec", inside->name().c_str()});
      argv.insert(argv.end(), {"rsyslogd", "-n", "-f", config.c_str(), "-i", pidFile.c_str(), nullptr});
      if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, const_cast<char **>(argv.data()), environ) != 0)
         m_pid = 0;
   }
   ~RsyslogPeer()
   {
      if (m_pid != 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
      system(("rm -rf " + m_folder).c_str());
   }
   RsyslogPeer(const RsyslogPeer &) = delete;
   RsyslogPeer &operator=(const RsyslogPeer &) = delete;

   bool running() const { return m_pid != 0; }
   pid_t pid() const { return m_pid; }
   // Where the configuration and rsyslogd's own files lie; rules may write
   // their output here.
   const std::string &folder() const { return m_folder; }

 private:
   std::string m_folder;
   pid_t m_pid = 0;
};

// rsyslogd with a UDP input on a fresh loopback port of this host, made by
// make(port); started again on another port when it did not get that one.
// Null when no attempt got one; the port in *inputPort.
template <typename Make>
std::unique_ptr<RsyslogPeer> RsyslogOnFreeUdpPort(Make make, uint16_t *inputPort)
{
   std::unique_ptr<RsyslogPeer> rsyslog;
   std::vector<uint16_t> ports = StartPeerOnFreePorts(
       SOCK_DGRAM, 1,
       [&](const std::vector<uint16_t> &picked)
       {
          rsyslog = make(picked[0]);
          return rsyslog->pid();
       },
       [&] { rsyslog.reset(); });
   *inputPort = ports.empty() ? 0 : ports[0];
   return rsyslog;
}

// snmpd inside a namespace on its far end, UDP port 161, serving the whole
// tree read-only to the given communities (any bytes but a backslash) and
// answering version-3 engine discovery; every file in a folder of its own.
// Stopped when this goes.
class SnmpdPeer
{
 public:
   SnmpdPeer(const NetworkNamespace &inside, const std::vector<std::string> &communities)
       : m_folder("/tmp/ovsnmpd-" + inside.name())
   {
      mkdir(m_folder.c_str(), 0700);
      std::string config = m_folder + "/snmpd.conf";
      std::string log = m_folder + "/snmpd.log";
      FILE *f = fopen(config.c_str(), "w");
      if (f == nullptr)
         return;
      char address[64];
      fprintf(f, "agentAddress udp:%s:161\n", inside.farEnd().toStringA(address));
      for (const std::string &community : communities)
      {
         std::string quoted;
         for (char c : community)
            quoted += (c == '"') ? std::string("\\\"") : std::string(1, c);
         fprintf(f, "rocommunity \"%s\" default\n", quoted.c_str());
      }
      fclose(f);
      std::string pidFile = m_folder + "/snmpd.pid";
      const char *argv[] = {"ip", "netns", "exec", inside.name().c_str(), "snmpd", "-f", "-Lf", log.c_str(), "-C", "-c", config.c_str(),
                            "-p", pidFile.c_str(), nullptr};
      if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
      {
         m_pid = 0;
         return;
      }
      // snmpd writes its version line once it listens.
      for (int i = 0; (i < 200) && !m_ready; i++)
      {
         std::ifstream file(log);
         std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
         m_ready = text.find("NET-SNMP version") != std::string::npos;
         if (!m_ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
   }
   ~SnmpdPeer()
   {
      if (m_pid != 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
      system(("rm -rf " + m_folder).c_str());
   }
   SnmpdPeer(const SnmpdPeer &) = delete;
   SnmpdPeer &operator=(const SnmpdPeer &) = delete;

   // snmpd started and listens.
   bool running() const { return m_ready; }

 private:
   std::string m_folder;
   pid_t m_pid = 0;
   bool m_ready = false;
};

// A text file of the test's own.
inline void WriteTextFile(const std::string &path, const std::string &text)
{
   FILE *f = fopen(path.c_str(), "w");
   if (f == nullptr)
      return;
   fputs(text.c_str(), f);
   fclose(f);
}

// The first number in the file, or 0.
inline int NumberInFile(const std::string &path)
{
   FILE *f = fopen(path.c_str(), "r");
   int number = 0;
   if ((f != nullptr) && (fscanf(f, "%d", &number) != 1))
      number = 0;
   if (f != nullptr)
      fclose(f);
   return number;
}

// snmpd inside the namespace, community "public" on its far end at port
// 161, the AgentX master for daemons beside it; its files in folder.
class AgentXSnmpd
{
 public:
   AgentXSnmpd(const NetworkNamespace &inside, const std::string &folder) : m_folder(folder), m_socket(folder + "/agentx")
   {
      char address[64];
      WriteTextFile(m_folder + "/snmpd.conf", "master agentx\nagentXSocket unix:" + m_socket + "\nagentXPerms 0777 0777\nrocommunity public\n"
                                              "agentaddress udp:" + std::string(inside.farEnd().toStringA(address)) + ":161\n");
      if (!inside.run("snmpd -C -c " + m_folder + "/snmpd.conf -p " + m_folder + "/snmpd.pid -Lf " + m_folder + "/snmpd.log"))
         m_unavailable = "snmpd does not start in " + inside.name();
   }
   ~AgentXSnmpd()
   {
      int pid = NumberInFile(m_folder + "/snmpd.pid");
      if (pid > 0)
         kill(pid, SIGTERM);
   }
   AgentXSnmpd(const AgentXSnmpd &) = delete;
   AgentXSnmpd &operator=(const AgentXSnmpd &) = delete;

   const std::string &unavailable() const { return m_unavailable; }
   // The subagents' address of the master, "unix:" and the socket's path.
   std::string subagentAddress() const { return "unix:" + m_socket; }

 private:
   std::string m_folder;
   std::string m_socket;
   std::string m_unavailable;
};

// A folder of its own for the daemons a test runs in the namespace, made
// anew and removed when this goes.
class NamespaceFolder
{
 public:
   NamespaceFolder(const NetworkNamespace &inside, const std::string &kind) : m_path("/tmp/" + kind + "-" + inside.name())
   {
      RunQuietly("rm -rf " + m_path + " && mkdir -p " + m_path + " && chmod 777 " + m_path);
   }
   ~NamespaceFolder() { RunQuietly("rm -rf " + m_path); }
   const std::string &path() const { return m_path; }

 private:
   std::string m_path;
};

// lldpd in the foreground on the interfaces named, announcing systemName
// and sending every second, its LLDP-MIB served by the namespace's snmpd
// (AgentXSnmpd); stopped when this goes.
class LldpdPeer
{
 public:
   LldpdPeer(const NetworkNamespace &inside, const std::string &interfaces, const std::string &systemName)
       : m_namespace(inside), m_folder(inside, "ovlldpd"), m_snmpd(inside, m_folder.path())
   {
      if (!m_snmpd.unavailable().empty())
      {
         m_unavailable = m_snmpd.unavailable();
         return;
      }
      // lldpd's unprivileged half chroots here; the package leaves its making to the init system.
      RunQuietly("mkdir -p /run/lldpd");
      std::string folder = m_folder.path();
      WriteTextFile(folder + "/lldpd.conf", "configure system hostname " + systemName + "\nconfigure lldp tx-interval 1\n");
      std::string socket = folder + "/lldpd.socket", config = folder + "/lldpd.conf", subagent = m_snmpd.subagentAddress();
      std::vector<const char *> argv = {"ip",     "netns", "exec", inside.name().c_str(), "lldpd", "-d", "-x", "-X", subagent.c_str(), "-u",
                                        socket.c_str(), "-O", config.c_str(), "-I", interfaces.c_str(), nullptr};
      std::string log = folder + "/lldpd.log";
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
      if (posix_spawnp(&m_lldpd, argv[0], &actions, nullptr, const_cast<char **>(argv.data()), environ) != 0)
      {
         m_lldpd = 0;
         m_unavailable = "lldpd cannot be started (scripts/setup-debian.sh installs it)";
      }
      posix_spawn_file_actions_destroy(&actions);
   }
   ~LldpdPeer()
   {
      if (m_lldpd != 0)
      {
         kill(m_lldpd, SIGTERM);
         waitpid(m_lldpd, nullptr, 0);
      }
   }
   LldpdPeer(const LldpdPeer &) = delete;
   LldpdPeer &operator=(const LldpdPeer &) = delete;

   const std::string &unavailable() const { return m_unavailable; }
   // What lldpd itself says of its neighbours, for failure messages.
   std::string neighbors() const
   {
      return OutputOf("ip netns exec " + m_namespace.name() + " lldpcli -u " + m_folder.path() + "/lldpd.socket show neighbors");
   }

 private:
   const NetworkNamespace &m_namespace;
   NamespaceFolder m_folder;
   AgentXSnmpd m_snmpd;
   std::string m_unavailable;
   pid_t m_lldpd = 0;
};
