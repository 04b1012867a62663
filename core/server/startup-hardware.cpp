// The system hardware ID: a 20-byte SHA-1 digest that stays the same for
// this machine across restarts. It is taken from the system UUID of the
// SMBIOS tables when the server may read them (usually only root may), else
// from the machine ID of the operating system.
#include "server-internal.h"

#include <ovlog.h>
#include <ovtext.h>

#include <openssl/sha.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static const size_t HARDWARE_ID_SIZE = SHA_DIGEST_LENGTH;
static const uint8_t SMBIOS_SYSTEM_INFORMATION = 1;
static const uint8_t SMBIOS_END_OF_TABLE = 127;

static bool ReadFile(const char *path, std::vector<uint8_t> *content)
{
   std::ifstream file(path, std::ios::binary);
   if (!file)
      return false;
   content->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
   return !file.bad();
}

static std::vector<uint8_t> ReadSMBIOSTables()
{
   std::vector<uint8_t> tables;
   if (!ReadFile("/sys/firmware/dmi/tables/DMI", &tables))
   {
      ovlog_debug_tag(L"smbios", 3, L"Cannot read SMBIOS tables (%s)", strerror(errno));
      tables.clear();
   }
   return tables;
}

std::vector<uint8_t> FindSystemUUID(const std::vector<uint8_t> &tables)
{
   size_t offset = 0;
   while (offset + 4 <= tables.size())
   {
      uint8_t type = tables[offset];
      uint8_t length = tables[offset + 1];
      if (length < 4 || offset + length > tables.size() || type == SMBIOS_END_OF_TABLE)
         break;
      if (type == SMBIOS_SYSTEM_INFORMATION && length >= 0x18)
      {
         std::vector<uint8_t> uuid(tables.begin() + offset + 8, tables.begin() + offset + 24);
         bool allZero = std::all_of(uuid.begin(), uuid.end(), [](uint8_t b) { return b == 0x00; });
         bool allOnes = std::all_of(uuid.begin(), uuid.end(), [](uint8_t b) { return b == 0xFF; });
         return (allZero || allOnes) ? std::vector<uint8_t>() : uuid;
      }
      // Strings follow the formatted part and end with two zero bytes.
      size_t next = offset + length;
      while (next + 1 < tables.size() && !(tables[next] == 0 && tables[next + 1] == 0))
         next++;
      offset = next + 2;
   }
   return std::vector<uint8_t>();
}

static std::vector<uint8_t> HardwareIdSource()
{
   std::vector<uint8_t> source = FindSystemUUID(ReadSMBIOSTables());
   if (!source.empty())
      return source;
   if (ReadFile("/etc/machine-id", &source))
   {
      while (!source.empty() && (source.back() == '\n' || source.back() == ' '))
         source.pop_back();
   }
   return source;
}

void LogHardwareId()
{
   std::vector<uint8_t> source = HardwareIdSource();
   if (source.empty())
   {
      ovlog_write_tag(OVLOG_WARNING, L"startup", L"Cannot determine system hardware ID");
      return;
   }
   uint8_t hardwareId[HARDWARE_ID_SIZE];
   SHA1(source.data(), source.size(), hardwareId);
   wchar_t text[HARDWARE_ID_SIZE * 2 + 1];
   ovlog_write_tag(OVLOG_INFO, L"startup", L"System hardware ID %ls", BinToStrW(hardwareId, HARDWARE_ID_SIZE, text));
}
