// Syslog over UDP on 127.0.0.1 to our receiver and to rsyslogd writing a
// file, in the same run: a sender of ours offers 100,000 BSD messages at
// each of several rates, paced in 1 ms slices, and the messages that
// arrived are counted (rsyslogd: lines in its file). Ours runs the steps
// twice: with storage off, counting the messages the processor parsed,
// bound and matched, and with storage on, counting the rows the writer
// stored in table syslog on PostgreSQL, with the rows a second it stored
// from the step's first message to its last row. The lossless rate of
// each is the highest offered rate that lost under 0.1 %. The goals: at
// least 0.5 of rsyslogd's lossless rate and at least 150,000 messages a
// second.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script.
#include "bench-receiver-database.h"
#include "bench-receiver-steps.h"

#include <ovcore-comm-traffic.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

static constexpr int MESSAGES = 100000;
static const int OFFERED_RATES[] = {20000, 50000, 100000, 150000, 200000, 300000};

namespace
{
uint16_t OurPort()
{
   return static_cast<uint16_t>(30000 + (getpid() % 10000) * 2);
}

uint16_t RsyslogPort()
{
   return OurPort() + 1;
}


// Offers the messages at the rate; returns the seconds the sending took.
double Send(uint16_t port, int rate)
{
   char message[256];
   return SendPaced(port, MESSAGES, rate,
                    [&message](int i, size_t *length)
                    {
                       *length = static_cast<size_t>(snprintf(message, sizeof(message),
                                                              "<13>Dec 20 10:00:00 bench-host app[%d]: request %d served in %d ms status=200",
                                                              i % 100, i, i % 97));
                       return message;
                    });
}

// The receiver thread binds its sockets after the start returns: messages
// sent before would be lost to the first step.
bool WaitUntilReceiving()
{
   static const char probe[] = "<13>Dec 20 10:00:00 bench-host probe: ready";
   for (int attempt = 0; attempt < 100; attempt++)
   {
      uint64_t before = GetReceivedSyslogMessageCount();
      SendPaced(OurPort(), 1, 1,
                [](int, size_t *length)
                {
                   *length = sizeof(probe) - 1;
                   return probe;
                });
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (GetReceivedSyslogMessageCount() > before)
         return true;
   }
   return false;
}

bool StartOurReceiver()
{
   if (!StartReceiverBenchDatabase())
      return false;
   std::wstring port = std::to_wstring(OurPort());
   for (auto [name, value] : {std::pair<const wchar_t *, const wchar_t *>{L"Syslog.EnableListener", L"1"},
                              {L"Syslog.ListenPort", port.c_str()},
                              {L"Syslog.EnableStorage", L"0"},
                              {L"Syslog.AllowUnknownSources", L"1"}})
      if (!ConfigWriteStr(name, value, true))
         return false;
   StartSyslogServer();
   return WaitUntilReceiving();
}

// What has arrived at ours so far: the messages the processor counted
// with storage off, the rows stored with it on.
int64_t ArrivedAtOurs(bool storage)
{
   return storage ? CountRows(L"syslog") : static_cast<int64_t>(GetReceivedSyslogMessageCount());
}

// With storage on, the processed count beside the stored rows tells a
// message lost before the processor from a row the writer did not store.
ReceiverStep MeasureOurStep(bool storage, int rate)
{
   uint64_t processedBefore = GetReceivedSyslogMessageCount();
   int64_t before = ArrivedAtOurs(storage);
   auto start = std::chrono::steady_clock::now();
   double sent = Send(OurPort(), rate);
   double seconds = 0;
   int64_t arrived = SettledCountSince([storage] { return ArrivedAtOurs(storage); }, start, &seconds) - before;
   uint64_t processed = GetReceivedSyslogMessageCount() - processedBefore;
   std::string stored = storage ? ", stored " + std::to_string(arrived) : "";
   fprintf(stderr,
           "receiver-bench: ours (storage %s) offered %d/s (sent in %.2f s), processed %llu%s, lost %lld; the last %.2f s after the first: "
           "%.0f/s\n",
           storage ? "on" : "off", rate, sent, static_cast<unsigned long long>(processed), stored.c_str(),
           static_cast<long long>(MESSAGES - arrived), seconds, arrived / seconds);
   return ReceiverStep{AchievedRate(rate, MESSAGES, sent), MESSAGES - arrived};
}

std::vector<ReceiverStep> MeasureOurs(bool storage)
{
   ConfigWriteStr(L"Syslog.EnableStorage", storage ? L"1" : L"0", true);
   std::vector<ReceiverStep> steps;
   for (int rate : OFFERED_RATES)
      steps.push_back(MeasureOurStep(storage, rate));
   return steps;
}

class Rsyslogd
{
 public:
   Rsyslogd() : m_folder("/tmp/receiver-bench-rsyslog-" + std::to_string(getpid())), m_file(m_folder + "/messages")
   {
      mkdir(m_folder.c_str(), 0700);
      std::string config = m_folder + "/rsyslog.conf";
      std::ofstream(config) << "global(workDirectory=\"" << m_folder << "\")\nmodule(load=\"imudp\")\n"
                            << "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" << RsyslogPort() << "\")\n"
                            << "*.* action(type=\"omfile\" file=\"" << m_file << "\")\n";
      std::string pidFile = m_folder + "/rsyslogd.pid";
      const char *argv[] = {"rsyslogd", "-n", "-f", config.c_str(), "-i", pidFile.c_str(), nullptr};
      if (posix_spawnp(&m_pid, "rsyslogd", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
         m_pid = 0;
      std::this_thread::sleep_for(std::chrono::seconds(1));
   }
   ~Rsyslogd()
   {
      if (m_pid != 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
      system(("rm -rf " + m_folder).c_str());
   }
   bool running() const { return m_pid != 0; }
   int64_t lines() const
   {
      std::ifstream in(m_file);
      int64_t count = 0;
      for (std::string line; std::getline(in, line);)
         count++;
      return count;
   }

 private:
   std::string m_folder;
   std::string m_file;
   pid_t m_pid = 0;
};

std::vector<ReceiverStep> MeasureRsyslog(const Rsyslogd &rsyslogd)
{
   std::vector<ReceiverStep> steps;
   int64_t before = 0;
   for (int rate : OFFERED_RATES)
   {
      double sent = Send(RsyslogPort(), rate);
      int64_t total = SettledCount([&rsyslogd] { return rsyslogd.lines(); });
      int64_t received = total - before;
      before = total;
      fprintf(stderr, "receiver-bench: rsyslogd offered %d/s (sent in %.2f s), received %lld, lost %lld\n", rate, sent,
              static_cast<long long>(received), static_cast<long long>(MESSAGES - received));
      steps.push_back(ReceiverStep{AchievedRate(rate, MESSAGES, sent), MESSAGES - received});
   }
   return steps;
}

void SyslogOverUdp(benchmark::State &state)
{
   if (PostgresMissing(state))
      return;
   if (system("command -v rsyslogd >/dev/null") != 0)
   {
      state.SkipWithError("rsyslogd is not installed (scripts/setup-debian.sh installs it)");
      return;
   }
   if (!StartOurReceiver())
   {
      state.SkipWithError("cannot start the syslog receiver on PostgreSQL");
      return;
   }
   for (auto _ : state)
   {
      std::vector<ReceiverStep> ours = MeasureOurs(false);
      std::vector<ReceiverStep> stored = MeasureOurs(true);
      Rsyslogd rsyslogd;
      std::vector<ReceiverStep> theirs = rsyslogd.running() ? MeasureRsyslog(rsyslogd) : std::vector<ReceiverStep>();
      ReportLosslessRates(state, "syslog (storage off)", "rsyslogd", ours, theirs, MESSAGES);
      ReportLosslessRates(state, "syslog (storage on)", "rsyslogd", stored, theirs, MESSAGES, "stored_");
   }
   StopSyslogServer();
}
} // namespace

BENCHMARK(SyslogOverUdp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
