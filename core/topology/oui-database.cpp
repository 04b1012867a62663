// The vendor database: the IEEE address-block assignments of 24, 28 and 36
// bits, loaded once at start-up from the registry's CSV exports and the
// site's custom files beside them, which name the owner of a MAC address.
#include "ovcore-topology-link-layer.h"
#include "ovcore-topology-mac-search.h"
#include "ovcore-topology.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdirs.h>
#include <ovlog.h>
#include <ovtable.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>

#define DEBUG_TAG L"macdb"

namespace
{
// One map per block size; the key holds the block's bytes, big-endian.
struct OuiMap
{
   size_t keyBytes;
   const wchar_t *label;
   std::unordered_map<uint64_t, std::wstring> vendors;
};

OuiMap s_oui24{3, L"OUI-24", {}};
OuiMap s_oui28{4, L"OUI-28", {}};
OuiMap s_oui36{5, L"OUI-36", {}};

uint64_t OuiKeyOf(const uint8_t *bytes, size_t count)
{
   uint64_t key = 0;
   for (size_t i = 0; i < count; i++)
      key = (key << 8) | bytes[i];
   return key;
}

// The block key of an address for the map: its first keyBytes bytes, the
// last one's low nibble cleared for the 28- and 36-bit blocks.
uint64_t OuiBlockKey(const uint8_t *address, size_t keyBytes, uint8_t *prefix)
{
   memcpy(prefix, address, keyBytes);
   if (keyBytes > 3)
      prefix[keyBytes - 1] &= 0xF0;
   return OuiKeyOf(prefix, keyBytes);
}

// The assignment's hexadecimal digits as the map's key; false when they do
// not fill exactly the key (a line of another registry, or damaged).
bool ParseOuiAssignment(const wchar_t *text, size_t keyBytes, uint64_t *key)
{
   std::wstring digits = text;
   if (digits.length() % 2 != 0)
      digits.push_back(L'0');
   if (digits.length() != keyBytes * 2)
      return false;
   uint8_t bytes[8];
   if (StrToBinW(digits.c_str(), bytes, keyBytes) != keyBytes)
      return false;
   *key = OuiKeyOf(bytes, keyBytes);
   return true;
}

// The file's text; false with errno set when it cannot be read.
bool ReadOuiFileText(const wchar_t *path, std::string *text)
{
   std::unique_ptr<char, decltype(&MemFree)> utf8Path(UTF8StringFromWideString(path), MemFree);
   std::ifstream file(utf8Path.get(), std::ios::binary);
   if (!file)
      return false;
   std::ostringstream content;
   content << file.rdbuf();
   *text = content.str();
   return true;
}

void LoadOuiFile(const wchar_t *folder, const wchar_t *fileName, OuiMap *map, bool custom)
{
   std::wstring path = std::wstring(folder) + L"/" + fileName;
   std::string text;
   if (!ReadOuiFileText(path.c_str(), &text))
   {
      if (custom && (errno == ENOENT))
         return;
      char error[256];
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot open OUI database file \"%ls\" (%hs)", path.c_str(),
                      strerror_r(errno, error, sizeof(error)));
      return;
   }
   std::unique_ptr<Table> table(Table::createFromCSV(text.c_str(), ','));
   if ((table == nullptr) || (table->getNumColumns() < 3))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Error parsing OUI database file \"%ls\"", fileName);
      return;
   }
   size_t sizeBefore = map->vendors.size();
   for (int row = 0; row < table->getNumRows(); row++)
   {
      uint64_t key;
      if (ParseOuiAssignment(table->getAsString(row, 1, L""), map->keyBytes, &key))
         map->vendors[key] = table->getAsString(row, 2, L"");
   }
   if (custom)
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Custom %ls database loaded (%d entries)", map->label,
                      static_cast<int>(map->vendors.size() - sizeBefore));
   else
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"%ls database loaded (%d entries)", map->label, static_cast<int>(map->vendors.size()));
}

// The vendor of a 6-byte address, the most specific block first: a 28- or
// 36-bit block is sold out of an OUI that the registry itself holds, so the
// enclosing OUI's entry would name the registry rather than the owner.
// prefix receives the matched block (or the unmatched 36-bit form) and
// prefixBytes its length.
const wchar_t *LookupOuiVendor(const uint8_t *address, uint8_t *prefix, size_t *prefixBytes)
{
   for (OuiMap *map : {&s_oui36, &s_oui28, &s_oui24})
   {
      auto entry = map->vendors.find(OuiBlockKey(address, map->keyBytes, prefix));
      if (entry != map->vendors.end())
      {
         *prefixBytes = map->keyBytes;
         return entry->second.c_str();
      }
   }
   OuiBlockKey(address, 5, prefix);
   *prefixBytes = 5;
   return nullptr;
}
} // namespace

void LoadOUIDatabase()
{
   wchar_t shared[MAX_PATH];
   GetOrvaneDirectory(ovDirShared, shared, MAX_PATH);
   std::wstring folder = std::wstring(shared) + L"/oui";
   LoadOuiFile(folder.c_str(), L"oui.csv", &s_oui24, false);
   LoadOuiFile(folder.c_str(), L"oui28.csv", &s_oui28, false);
   LoadOuiFile(folder.c_str(), L"oui36.csv", &s_oui36, false);
   LoadOuiFile(folder.c_str(), L"custom-oui.csv", &s_oui24, true);
   LoadOuiFile(folder.c_str(), L"custom-oui28.csv", &s_oui28, true);
   LoadOuiFile(folder.c_str(), L"custom-oui36.csv", &s_oui36, true);
}

const wchar_t *FindVendorByMac(const MacAddress &address)
{
   if (address.length() != 6)
      return nullptr;
   uint8_t prefix[5];
   size_t prefixBytes;
   return LookupOuiVendor(address.value(), prefix, &prefixBytes);
}

void FindVendorsByMacList(const OVCPMessage &request, OVCPMessage *response)
{
   uint32_t count = ReadListCount(request, VID_NUM_ELEMENTS);
   for (uint32_t i = 0; i < count; i++)
   {
      MacAddress address = request.getFieldAsMacAddress(VID_LIST_BASE + i);
      uint32_t prefixField = VID_LIST_BASE + 2 * i;
      if (address.length() != 6)
      {
         response->setField(prefixField, static_cast<const uint8_t *>(nullptr), 0);
         continue;
      }
      uint8_t prefix[5];
      size_t prefixBytes;
      const wchar_t *vendor = LookupOuiVendor(address.value(), prefix, &prefixBytes);
      response->setField(prefixField, prefix, prefixBytes);
      if (vendor != nullptr)
         response->setField(prefixField + 1, vendor);
   }
   response->setField(VID_NUM_ELEMENTS, count);
}
