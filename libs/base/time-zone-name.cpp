// Zone names of the system's time-zone database and the rules their TZif
// files end with.
#include "ovtimezone.h"
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Turns a zone name such as Europe/Berlin into the rule text at the end of that zone's file. The
// name is checked first because it becomes part of a path; then the file is read whole into
// memory, its two headers are walked to find the footer, and the footer is copied to the caller's
// buffer. Each step relies on what the one before has checked, so their order matters. Nothing is
// cached: each lookup opens the file again.
static const char SYSTEM_ZONE_DIRECTORY[] = "/usr/share/zoneinfo";

// Larger than any zone of the database; a bigger file is not one of them.
static const off_t MAX_ZONE_FILE_SIZE = 1024 * 1024;

static const size_t TZIF_HEADER_SIZE = 44;

static bool IsZoneNameCharacter(char c)
{
   return ((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z')) || ((c >= '0') && (c <= '9')) || (c == '_') || (c == '-') ||
          (c == '+') || (c == '.');
}

// A component may not be empty or begin with a dot or hyphen, which keeps ".." from climbing out
// of the zone directory: "Europe/Berlin" passes, while "../x", "/x", "a//b" and "a/" do not.
bool IsValidTimeZoneName(const char *name)
{
   if ((name == nullptr) || (name[0] == 0) || (strlen(name) > 255))
      return false;
   bool componentStart = true;
   for (const char *p = name; *p != 0; p++)
   {
      if (*p == '/')
      {
         if (componentStart)
            return false;
         componentStart = true;
         continue;
      }
      if (!IsZoneNameCharacter(*p) || (componentStart && ((*p == '.') || (*p == '-'))))
         return false;
      componentStart = false;
   }
   return !componentStart;
}

static bool ReadZoneFile(const std::string &path, std::string *content)
{
   int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
   if (fd == -1)
      return false;
   struct stat st;
   // The size is checked before the buffer is resized, so an oversized file costs no memory.
   bool success = (fstat(fd, &st) == 0) && S_ISREG(st.st_mode) && (st.st_size <= MAX_ZONE_FILE_SIZE);
   if (success)
   {
      content->resize(static_cast<size_t>(st.st_size));
      success = (read(fd, content->data(), content->size()) == static_cast<ssize_t>(content->size()));
   }
   close(fd);
   return success;
}

static uint32_t ReadBigEndian32(const std::string &data, size_t offset)
{
   const auto *p = reinterpret_cast<const unsigned char *>(data.data() + offset);
   return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Bytes of the data block that follows the header at offset; transition
// times and leap second times take timeSize bytes each.
static bool TzifDataBlockSize(const std::string &data, size_t offset, unsigned timeSize, uint64_t *size)
{
   if ((data.size() < offset + TZIF_HEADER_SIZE) || (data.compare(offset, 4, "TZif") != 0))
      return false;
   // The counts are widened to 64 bits so that the sum below cannot wrap, even with each at its
   // 32-bit maximum.
   uint64_t isUtCount = ReadBigEndian32(data, offset + 20);
   uint64_t isStdCount = ReadBigEndian32(data, offset + 24);
   uint64_t leapCount = ReadBigEndian32(data, offset + 28);
   uint64_t timeCount = ReadBigEndian32(data, offset + 32);
   uint64_t typeCount = ReadBigEndian32(data, offset + 36);
   uint64_t charCount = ReadBigEndian32(data, offset + 40);
   *size = timeCount * (timeSize + 1) + typeCount * 6 + charCount + leapCount * (timeSize + 4) + isStdCount + isUtCount;
   return true;
}

static bool IsPrintableAscii(const std::string &text)
{
   for (char c : text)
      if ((c < 0x20) || (c > 0x7E))
         return false;
   return true;
}

// The footer of a TZif file of version 2 or later: the rule between two
// newlines after the second header and its data block.
static bool TzifFooter(const std::string &data, std::string *footer)
{
   uint64_t firstBlock, secondBlock;
   if (!TzifDataBlockSize(data, 0, 4, &firstBlock) || (data[4] < '2'))
      return false;
   uint64_t secondHeader = TZIF_HEADER_SIZE + firstBlock;
   if ((secondHeader > data.size()) || !TzifDataBlockSize(data, secondHeader, 8, &secondBlock))
      return false;
   // With 2 transitions, 2 types and 8 abbreviation characters in both blocks, the first takes 2*5
   // + 12 + 8 = 30 bytes, the second header is at 74, the second block takes 2*9 + 12 + 8 = 38,
   // and the footer starts at 156.
   uint64_t footerStart = secondHeader + TZIF_HEADER_SIZE + secondBlock;
   if ((footerStart >= data.size()) || (data[footerStart] != '\n'))
      return false;
   size_t footerEnd = data.find('\n', footerStart + 1);
   if (footerEnd == std::string::npos)
      return false;
   footer->assign(data, footerStart + 1, footerEnd - footerStart - 1);
   return IsPrintableAscii(*footer);
}

bool ResolveTimeZoneNameInDirectory(const char *directory, const char *name, char *rule, size_t size)
{
   if (!IsValidTimeZoneName(name))
      return false;
   std::string content, footer;
   // An empty footer is well formed but gives no rule, so it fails here. The buffer must be larger
   // than the footer to hold the final zero: 26 characters need 27 bytes. On failure rule is left
   // untouched.
   if (!ReadZoneFile(std::string(directory) + "/" + name, &content) || !TzifFooter(content, &footer) || footer.empty() ||
       (footer.size() >= size))
      return false;
   memcpy(rule, footer.c_str(), footer.size() + 1);
   return true;
}

bool ResolveTimeZoneName(const char *name, char *rule, size_t size)
{
   return ResolveTimeZoneNameInDirectory(SYSTEM_ZONE_DIRECTORY, name, rule, size);
}
