// Pieces of the logger shared by its files:
//   log.cpp            formatting and routing of lines to the targets
//   log-debug-tags.cpp debug levels by tag
//   log-file.cpp       the log file and its rotation
// The logger's lock serialises every use of the LogFile.
#pragma once

#include "ovlog.h"
#include <ctime>
#include <string>

bool IsDebugLevelEnabled(const wchar_t *tag, int level);
bool IsObjectDebugLevelEnabled(const wchar_t *tag, uint32_t objectId, int level);
// Whether lines logged before ovlog_open go to standard error (the default).
void SetLogEchoBeforeOpen(bool echo);

struct RotationPolicy
{
   int mode = OVLOG_ROTATION_BY_SIZE;
   uint64_t maxSize = 16 * 1024 * 1024;
   int historySize = 4;
   std::string dailySuffix = "%Y%m%d";
};

// Not thread-safe: used under the logger's lock.
class LogFile
{
   std::string m_path;
   int m_fd = -1;
   uint64_t m_size = 0;
   time_t m_openedAt = 0;

   bool reopen(bool truncate);
   bool rotateDaily(const RotationPolicy &policy);
   bool rotateNumbered(const RotationPolicy &policy);
   void removeOldDailyFiles(int historySize);

public:
   ~LogFile() { close(); }

   bool open(const char *path);
   void close();
   bool isOpen() const { return m_fd != -1; }
   bool write(const char *data, size_t size);
   bool rotationDue(const RotationPolicy &policy, time_t now) const;
   // Renames the current file away and starts a new one; the file is open
   // afterwards even when renaming failed (then false), so no line is lost.
   bool rotate(const RotationPolicy &policy);
};
