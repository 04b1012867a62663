// The write-ahead log watched through its files (wal-probe.h).
#include "wal-probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int SAMPLE_MS = 2;
constexpr double WINDOW_S = 10;
constexpr double MB = 1024.0 * 1024.0;
// SQLite's log index header, in the machine's byte order: the page size
// (1 for 65,536) at 14 and the frames in the log at 16; a frame is a page
// and its 24-byte header.
constexpr off_t INDEX_PAGE_SIZE_AT = 14, INDEX_FRAMES_AT = 16;
constexpr int FRAME_HEADER_BYTES = 24;

// A file that can't be examined, such as a log not yet created, counts as 0 MB.
double FileMb(const std::string &path)
{
   struct stat st;
   return (stat(path.c_str(), &st) == 0) ? static_cast<double>(st.st_size) / MB : 0;
}

struct LogFrames
{
   uint32_t frames = 0;
   double mb = 0;
};

// Opens the index anew for each sample; one that is missing or shorter than the 20 bytes needed
// gives zero frames.
LogFrames FramesInUse(const std::string &index)
{
   int fd = open(index.c_str(), O_RDONLY);
   if (fd < 0)
      return {};
   uint8_t header[INDEX_FRAMES_AT + 4];
   bool read = (pread(fd, header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header)));
   close(fd);
   if (!read)
      return {};
   uint16_t pageSize;
   uint32_t frames;
   memcpy(&pageSize, header + INDEX_PAGE_SIZE_AT, sizeof(pageSize));
   memcpy(&frames, header + INDEX_FRAMES_AT, sizeof(frames));
   // 65,536 doesn't fit in the 16-bit field, hence the 1. With 4,096-byte pages, 1,000 frames take
   // 1,000 * 4,120 bytes, about 3.93 MB.
   double pageBytes = (pageSize == 1) ? 65536.0 : pageSize;
   return {frames, frames * (pageBytes + FRAME_HEADER_BYTES) / MB};
}
} // namespace

// The thread runs watch() at once, so m_thread must stay the last member declared: the others are
// then initialized before it starts.
WalProbe::WalProbe(const std::string &databaseFile)
    : m_log(databaseFile + "-wal"), m_index(databaseFile + "-shm"), m_start(std::chrono::steady_clock::now()), m_thread(&WalProbe::watch, this)
{
}

WalProbe::~WalProbe()
{
   stop();
}

// A last window of less than a second says too little to print.
WalFigure WalProbe::stop()
{
   // The figure has no lock: it is read only after the join, when the sampling thread can't write
   // to it. The joinable test lets the destructor call this again after an explicit stop.
   m_stop = true;
   if (m_thread.joinable())
      m_thread.join();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
   // A run of 60.4 s has seven windows, the last only 0.4 s long, so it is dropped; a sole window
   // is kept however short.
   if ((m_figure.usedPeakMbEach10s.size() > 1) && (seconds - WINDOW_S * (m_figure.usedPeakMbEach10s.size() - 1) < 1))
      m_figure.usedPeakMbEach10s.pop_back();
   return m_figure;
}

void WalProbe::noteSize(double seconds, double fileMb, const LogFramesSample &used)
{
   // A sample at 25.3 s falls in window 2. Windows that no sample fell in are filled with 0 by the
   // resize.
   size_t window = static_cast<size_t>(seconds / WINDOW_S);
   if (m_figure.usedPeakMbEach10s.size() <= window)
      m_figure.usedPeakMbEach10s.resize(window + 1, 0);
   m_figure.usedPeakMbEach10s[window] = std::max(m_figure.usedPeakMbEach10s[window], used.mb);
   m_figure.usedPeakMb = std::max(m_figure.usedPeakMb, used.mb);
   m_figure.filePeakMb = std::max(m_figure.filePeakMb, fileMb);
   m_figure.fileEndMb = fileMb;
   m_figure.restarts += used.restarted ? 1 : 0;
}

void WalProbe::watch()
{
   // First reading to compare with. Frames only grow until the log starts over, so a drop from
   // 1,200 to 3 between samples counts as one restart.
   uint32_t frames = FramesInUse(m_index).frames;
   while (!m_stop)
   {
      std::this_thread::sleep_for(std::chrono::milliseconds(SAMPLE_MS));
      LogFrames used = FramesInUse(m_index);
      noteSize(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(), FileMb(m_log),
               {used.mb, used.frames < frames});
      frames = used.frames;
   }
}
