// The vendor database on the registry's own files, as the build tree links
// them from the system's IEEE data: the most specific block answers first,
// custom files override, a missing custom file is silent and a missing
// standard file is an error; the client's vendor list answer.
#include "log-capture.h"

#include <ovcore-topology-link-layer.h>
#include <ovcore-topology-mac-search.h>
#include <ovcore-topology.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The length follows from the bytes given, so addresses that are not six bytes long can be built
// as well.
MacAddress OuiMac(std::vector<uint8_t> bytes)
{
   return MacAddress(bytes.data(), bytes.size());
}

// FindVendorByMac returns null for an unknown address, and a wstring must not be built from null.
// The placeholder also makes a miss readable in a failure message.
std::wstring VendorOf(const MacAddress &address)
{
   const wchar_t *vendor = FindVendorByMac(address);
   return (vendor != nullptr) ? vendor : L"<none>";
}

// A shared folder of the registry files and one custom file, loaded once.
class OuiDatabase : public testing::Test
{
 protected:
   // Runs once before the first test of the suite, so loading is paid for once and every test
   // looks at the same database.
   static void SetUpTestSuite()
   {
      // The process identifier in the name keeps test programs running at the same time out of
      // each other's folder.
      s_shared = fs::temp_directory_path() / ("oui-test-" + std::to_string(getpid()));
      fs::create_directories(s_shared / "oui");
      for (const char *name : {"oui.csv", "oui28.csv", "oui36.csv"})
         fs::create_symlink(fs::path(OUI_LINK_DIR) / name, s_shared / "oui" / name);
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before anything is loaded. The first row has a quoted name with a comma inside, which must
      // not end the field.
      std::ofstream(s_shared / "oui" / "custom-oui.csv") << "Registry,Assignment,Organization Name,Organization Address\n"
                                                          << "MA-L,002272,\"Site Name, Inc.\",here\n"
                                                          << "MA-L,02ABCD,Lab Devices,\n";
      // The variable has to be set before LoadOUIDatabase, which finds its files through it. The
      // capture likewise has to exist before loading, and its messages are copied because it ends
      // with this function.
      setenv("ORVANE_SHAREDIR", s_shared.c_str(), 1);
      LogCapture log;
      LoadOUIDatabase();
      s_messages = log.messages();
   }
   static void TearDownTestSuite()
   {
      unsetenv("ORVANE_SHAREDIR");
      fs::remove_all(s_shared);
   }

   static inline fs::path s_shared;
   static inline std::vector<std::wstring> s_messages;
};

TEST_F(OuiDatabase, TheMostSpecificBlockNamesTheVendor)
{
   struct Case
   {
      MacAddress address;
      const wchar_t *vendor;
   };
   // Longer prefixes win over shorter ones. In 74:1A:E0 the 28-bit block 9 has an entry of its
   // own, while block F has none and falls back to the name of the 24-bit OUI. The last address
   // starts with the same six bytes as the first but is eight bytes long, so its length alone
   // rules it out.
   const Case cases[] = {
       // 70:B3:D5 is the registry's own OUI; its 36-bit blocks are sold on.
       {OuiMac({0x70, 0xB3, 0xD5, 0xF2, 0xF1, 0x23}), L"TELEPLATFORMS"},
       {OuiMac({0x70, 0xB3, 0xD5, 0x71, 0x9F, 0xFF}), L"2M Technology"},
       // a 28-bit block, assignment 208593B padded to 20:85:93:B0
       {OuiMac({0x20, 0x85, 0x93, 0xB7, 0x00, 0x01}), L"IOG Products LLC"},
       {OuiMac({0x74, 0x1A, 0xE0, 0x90, 0x00, 0x01}), L"Private"},
       {OuiMac({0x74, 0x1A, 0xE0, 0xF0, 0x00, 0x01}), L"IEEE Registration Authority"},
       // the custom file replaces the registry's name and adds its own
       {OuiMac({0x00, 0x22, 0x72, 0x01, 0x02, 0x03}), L"Site Name, Inc."},
       {OuiMac({0x02, 0xAB, 0xCD, 0x00, 0x00, 0x01}), L"Lab Devices"},
       {OuiMac({0x02, 0xAB, 0xCE, 0x00, 0x00, 0x01}), L"<none>"},
       {OuiMac({0x70, 0xB3, 0xD5, 0xF2, 0xF1, 0x23, 0x00, 0x00}), L"<none>"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(VendorOf(c.address), c.vendor) << c.address.toString().cstr();
}

TEST_F(OuiDatabase, EachFileIsCountedAndTheMissingCustomFilesAreSilent)
{
   // The text may stand anywhere in a message. The texts for the registry files stop at the
   // bracket because the number of entries depends on the data installed on the system.
   auto has = [](const wchar_t *prefix)
   {
      for (const std::wstring &m : s_messages)
         if (m.find(prefix) != std::wstring::npos)
            return true;
      return false;
   };
   EXPECT_TRUE(has(L"I [macdb] OUI-24 database loaded ("));
   EXPECT_TRUE(has(L"I [macdb] OUI-28 database loaded ("));
   EXPECT_TRUE(has(L"I [macdb] OUI-36 database loaded ("));
   // The custom file has two rows, but 002272 is already known from the registry and is only
   // renamed, which leaves 02ABCD as the one new entry.
   EXPECT_TRUE(has(L"I [macdb] Custom OUI-24 database loaded (1 entries)")) << "only the new key counts";
   EXPECT_FALSE(has(L"custom-oui28.csv"));
   EXPECT_FALSE(has(L"Cannot open"));
}

TEST_F(OuiDatabase, AMissingStandardFileIsAnError)
{
   // The oui folder exists but is empty, so all three standard files are missing, and so are the
   // custom ones, which must not be mentioned.
   fs::path empty = s_shared / "empty";
   fs::create_directories(empty / "oui");
   setenv("ORVANE_SHAREDIR", empty.c_str(), 1);
   LogCapture log;
   LoadOUIDatabase();
   // The other tests share this variable, so it is set back before the checks and not left
   // pointing at the empty folder.
   setenv("ORVANE_SHAREDIR", s_shared.c_str(), 1);
   EXPECT_EQ(log.messagesStartingWith(L"E [macdb] Cannot open OUI database file ").size(), 3u) << log.dump();
   EXPECT_EQ(log.count(L"custom-"), 0u);
   EXPECT_EQ(VendorOf(OuiMac({0x20, 0x85, 0x93, 0xB7, 0x00, 0x01})), L"IOG Products LLC") << "what was loaded stays";
}

TEST_F(OuiDatabase, TheVendorListAnswersWithTheMatchedPrefix)
{
   const std::vector<std::vector<uint8_t>> addresses = {
       {0x70, 0xB3, 0xD5, 0xF2, 0xF1, 0x23}, // 36-bit block
       {0x20, 0x85, 0x93, 0xB7, 0x00, 0x01}, // 28-bit block
       {0x00, 0x22, 0x72, 0x01, 0x02, 0x03}, // OUI
       {0x02, 0xAB, 0xCE, 0x3C, 0x4D, 0x5E}, // nothing
       {0x00, 0x1A, 0x2B, 0x3C},             // not 6 bytes
   };
   // Each prefix is the address cut to the length of the matched block, with the unused half byte
   // cleared: 36 bits take five bytes and F1 becomes F0, 28 bits take four and B7 becomes B0. An
   // address without a vendor gets its first 36 bits, so 4D becomes 40, and one that is not six
   // bytes long gets an empty prefix.
   const std::vector<std::vector<uint8_t>> prefixes = {
       {0x70, 0xB3, 0xD5, 0xF2, 0xF0}, {0x20, 0x85, 0x93, 0xB0}, {0x00, 0x22, 0x72}, {0x02, 0xAB, 0xCE, 0x3C, 0x40}, {}};
   const std::vector<const wchar_t *> vendors = {L"TELEPLATFORMS", L"IOG Products LLC", L"Site Name, Inc.", nullptr, nullptr};
   OVCPMessage request;
   request.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(addresses.size()));
   for (size_t i = 0; i < addresses.size(); i++)
      request.setField(VID_LIST_BASE + static_cast<uint32_t>(i), addresses[i].data(), addresses[i].size());

   OVCPMessage response;
   FindVendorsByMacList(request, &response);
   EXPECT_EQ(response.getFieldAsUInt32(VID_NUM_ELEMENTS), addresses.size());
   for (size_t i = 0; i < addresses.size(); i++)
   {
      // The request has one field per address, the answer two: the prefix and, right after it, the
      // vendor. Address 2 is asked at offset 2 and answered at offsets 4 and 5.
      uint32_t field = VID_LIST_BASE + 2 * static_cast<uint32_t>(i);
      // The buffer is longer than the longest expected prefix of five bytes, so an answer that was
      // not cut short would show up in the comparison.
      uint8_t prefix[8];
      // The prefix field must be there even when it is empty, so an address that cannot be looked
      // up still has its place in the answer.
      ASSERT_TRUE(response.isFieldExist(field)) << i;
      size_t length = response.getFieldAsBinary(field, prefix, sizeof(prefix));
      EXPECT_EQ(std::vector<uint8_t>(prefix, prefix + length), prefixes[i]) << i;
      if (vendors[i] == nullptr)
      {
         // An unknown vendor is told by the missing field, not by an empty name.
         EXPECT_FALSE(response.isFieldExist(field + 1)) << i;
         continue;
      }
      wchar_t vendor[256];
      EXPECT_STREQ(response.getFieldAsString(field + 1, vendor, 256), vendors[i]) << i;
   }
}
} // namespace
