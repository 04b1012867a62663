// SQLite's write-ahead log of the server's database watched from outside
// during the sustained run, every few milliseconds: the log's file and the
// frames in use (from the log's index in the "-shm" file), so the log
// starting over shows. It reads the file's size and the index's first bytes
// without a lock, so it costs the server nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

struct WalFigure
{
   double filePeakMb = 0, fileEndMb = 0; // the file keeps its largest size
   double usedPeakMb = 0;                // the frames in use
   std::vector<double> usedPeakMbEach10s;
   long long restarts = 0; // the log started over from its first frame
};

// The frames in use at a sample, and whether the log started over since the last.
struct LogFramesSample
{
   double mb = 0;
   bool restarted = false;
};

class WalProbe
{
 public:
   explicit WalProbe(const std::string &databaseFile);
   ~WalProbe();
   WalProbe(const WalProbe &) = delete;
   WalProbe &operator=(const WalProbe &) = delete;

   WalFigure stop();

 private:
   void watch();
   void noteSize(double seconds, double fileMb, const LogFramesSample &used);

   std::string m_log, m_index;
   std::atomic<bool> m_stop{false};
   WalFigure m_figure;
   std::chrono::steady_clock::time_point m_start;
   std::thread m_thread;
};
