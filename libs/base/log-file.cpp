// The log file: appends, and rotation by size into numbered files or by day into dated ones
// with the oldest removed.
#include "log-internal.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool LogFile::reopen(bool truncate)
{
   int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
   m_fd = ::open(m_path.c_str(), flags, 0640);
   if (m_fd == -1)
      return false;
   struct stat st;
   // Counting on from the existing length makes the size limit cover lines of earlier runs too.
   m_size = (fstat(m_fd, &st) == 0) ? static_cast<uint64_t>(st.st_size) : 0;
   m_openedAt = time(nullptr);
   return true;
}

bool LogFile::open(const char *path)
{
   close();
   m_path = path;
   return reopen(false);
}

void LogFile::close()
{
   if (m_fd != -1)
   {
      ::close(m_fd);
      m_fd = -1;
   }
}

bool LogFile::write(const char *data, size_t size)
{
   // One call may take only part of the data: if it takes 60 of 100 bytes, the loop goes on with
   // the other 40. On false, the part already written stays in the file and in m_size.
   while (size > 0)
   {
      ssize_t n = ::write(m_fd, data, size);
      if (n < 0)
      {
         if (errno == EINTR)
            continue;
         return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
      m_size += static_cast<uint64_t>(n);
   }
   return true;
}

static bool SameLocalDay(time_t a, time_t b)
{
   struct tm ta, tb;
   localtime_r(&a, &ta);
   localtime_r(&b, &tb);
   // The year counts too, as the same tm_yday comes round every year. Local midnight divides:
   // 23:59 and 00:01 are different days.
   return ta.tm_year == tb.tm_year && ta.tm_yday == tb.tm_yday;
}

bool LogFile::rotationDue(const RotationPolicy &policy, time_t now) const
{
   switch (policy.mode)
   {
      case OVLOG_ROTATION_BY_SIZE:
         return m_size >= policy.maxSize;
      case OVLOG_ROTATION_DAILY:
         return !SameLocalDay(m_openedAt, now);
      default:
         return false;
   }
}

static bool FileExists(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0;
}

// path.0 is the newest rotated file; the one that would become path.<history> is dropped.
bool LogFile::rotateNumbered(const RotationPolicy &policy)
{
   if (policy.historySize == 0)
      return unlink(m_path.c_str()) == 0;
   // Works from the oldest down so that no rename lands on a file not yet moved. With historySize
   // 4, .2 replaces .3, .1 becomes .2, .0 becomes .1, and the live file then becomes .0.
   for (int i = policy.historySize - 1; i > 0; i--)
   {
      std::string older = m_path + "." + std::to_string(i - 1);
      if (FileExists(older))
         rename(older.c_str(), (m_path + "." + std::to_string(i)).c_str());
   }
   return rename(m_path.c_str(), (m_path + ".0").c_str()) == 0;
}

bool LogFile::rotateDaily(const RotationPolicy &policy)
{
   char suffix[256];
   struct tm opened;
   // The suffix comes from the day the file was opened: one opened on Monday and rotated after
   // midnight gets Monday's date.
   localtime_r(&m_openedAt, &opened);
   if (strftime(suffix, sizeof(suffix), policy.dailySuffix.c_str(), &opened) == 0)
      return false;
   // A second rotation on the same day must not overwrite the first one's file.
   std::string target = m_path + "." + suffix;
   for (int n = 1; FileExists(target); n++)
      target = m_path + "." + suffix + "-" + std::to_string(n);
   if (rename(m_path.c_str(), target.c_str()) != 0)
      return false;
   removeOldDailyFiles(policy.historySize);
   return true;
}

void LogFile::removeOldDailyFiles(int historySize)
{
   size_t slash = m_path.rfind('/');
   // For "/server.log" the slash is at 0, and keeping at least one character gives "/" rather than
   // an empty path.
   std::string dir = (slash == std::string::npos) ? "." : m_path.substr(0, std::max<size_t>(slash, 1));
   // The final dot keeps the live file itself out of the match; any regular file whose name begins
   // with this prefix counts as a rotated one.
   std::string prefix = ((slash == std::string::npos) ? m_path : m_path.substr(slash + 1)) + ".";

   DIR *d = opendir(dir.c_str());
   if (d == nullptr)
      return;
   std::vector<std::pair<time_t, std::string>> rotated;
   while (struct dirent *e = readdir(d))
   {
      if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
         continue;
      std::string path = dir + "/" + e->d_name;
      struct stat st;
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
         rotated.emplace_back(st.st_mtime, path);
   }
   closedir(d);

   if (rotated.size() <= static_cast<size_t>(historySize))
      return;
   // Newest first, so everything from index historySize on is surplus; equal times fall back to
   // the name.
   std::sort(rotated.begin(), rotated.end(), [](const auto &a, const auto &b) { return a.first > b.first || (a.first == b.first && a.second > b.second); });
   for (size_t i = static_cast<size_t>(historySize); i < rotated.size(); i++)
      unlink(rotated[i].second.c_str());
}

bool LogFile::rotate(const RotationPolicy &policy)
{
   close();
   bool renamed = (policy.mode == OVLOG_ROTATION_DAILY) ? rotateDaily(policy) : rotateNumbered(policy);
   // Truncates only when the old file was moved away. If that failed, the path still holds the old
   // lines, and new ones are appended to them.
   bool opened = reopen(renamed);
   return renamed && opened;
}
