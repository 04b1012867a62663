// Hardware addresses: the forms parsed, whole and partial, the notations written, and
// classification and hashing, also as raw-byte keys of the server's hash sets.
#include <gtest/gtest.h>
#include "ovhash.h"
#include "ovmacaddr.h"
#include <cstring>
#include <new>
#include <unordered_set>

// Each row is parsed as narrow text, then as wide text, and both must agree. A failed parse yields
// an address of no bytes, whose flat text is empty, so the empty text given with partial allowed
// looks the same as a failure.
TEST(MacAddress, ParseForms)
{
   // The rows fix these rules: one separator is used throughout, groups hold one byte or two, and
   // a lone digit is a whole byte, so "0:1:2:a:b:c" gives 0001020A0B0C. Mixed, doubled or trailing
   // separators fail, as do uneven groups.
   struct Case
   {
      const char *text;
      // Lets an address stop short of full length: "00:11:22" fails without it and gives three
      // bytes with it.
      bool partial;
      const wchar_t *flat; // empty: parse fails
   } cases[] = {
       {"00:11:22:aa:BB:cc", false, L"001122AABBCC"},
       {"00-11-22-AA-BB-CC", false, L"001122AABBCC"},
       {"00.11.22.AA.BB.CC", false, L"001122AABBCC"},
       {"0011.22aa.bbcc", false, L"001122AABBCC"},
       {"0011:22AA:BBCC", false, L"001122AABBCC"},
       {"001122aabbcc", false, L"001122AABBCC"},
       {"0:1:2:a:b:c", false, L"0001020A0B0C"},
       {"00:11:22:33:44:55:66:77", false, L"0011223344556677"},
       {"00:11:22", false, L""},
       {"00:11:22", true, L"001122"},
       {"0011", true, L"0011"},
       {"", true, L""},
       {"00:11:22:33:44:5G", false, L""},
       {"00:11:22-33:44:55", false, L""},
       {"00:11::22:33:44:55", false, L""},
       {"00:11:22:33:44:55:", false, L""},
       {"001:122:334:455", false, L""},
       {"0011.22.33.44.55", false, L""},
       {"0011-2233-4455", false, L""},
       {"00112233445", false, L""},
       {"00 11 22 33 44 55", false, L""},
       {"00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee", false, L""},
   };
   for (const auto &c : cases)
   {
      MacAddress mac = MacAddress::parse(c.text, c.partial);
      EXPECT_STREQ(mac.toString(MacAddressNotation::FLAT_STRING).cstr(), c.flat) << c.text;
      String wide(c.text);
      // For a row that must fail, this compares two empty addresses, so the wide form has to fail
      // as well.
      EXPECT_TRUE(MacAddress::parse(wide.cstr(), c.partial).equals(mac)) << c.text;
   }
   // The cast picks the narrow overload; a bare nullptr would fit the wide one equally well.
   EXPECT_EQ(MacAddress::parse(static_cast<const char *>(nullptr)).length(), 0u);
   // The low byte of 0x0444 is 0x44, the letter D. A parser that cut wide characters to eight bits
   // would read the last group as DD and accept it.
   EXPECT_EQ(MacAddress::parse(L"00:11:22:33:44:\x0444\x0444").length(), 0u);
}

// One address is written in every notation listed and, except for the decimal one, read back to
// the same bytes.
TEST(MacAddress, Notations)
{
   // The last byte has letter digits, so the rows also show that hexadecimal output is in upper
   // case; in decimal it is 171.
   const uint8_t bytes[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0xAB};
   MacAddress mac(bytes, 6);
   struct Case
   {
      MacAddressNotation notation;
      const wchar_t *text;
   } cases[] = {
       {MacAddressNotation::FLAT_STRING, L"0011223344AB"},
       {MacAddressNotation::COLON_SEPARATED, L"00:11:22:33:44:AB"},
       {MacAddressNotation::BYTEPAIR_COLON_SEPARATED, L"0011:2233:44AB"},
       {MacAddressNotation::HYPHEN_SEPARATED, L"00-11-22-33-44-AB"},
       {MacAddressNotation::DOT_SEPARATED, L"00.11.22.33.44.AB"},
       {MacAddressNotation::BYTEPAIR_DOT_SEPARATED, L"0011.2233.44AB"},
       {MacAddressNotation::DECIMAL_DOT_SEPARATED, L"0.17.34.51.68.171"},
   };
   for (const auto &c : cases)
   {
      EXPECT_STREQ(mac.toString(c.notation).cstr(), c.text) << static_cast<int>(c.notation);
      // Decimal text cannot make the round trip: 0x11 is written as 17, which a hexadecimal
      // reading would take for 0x17.
      if (c.notation != MacAddressNotation::DECIMAL_DOT_SEPARATED)
      {
         EXPECT_TRUE(MacAddress::parse(c.text).equals(mac)) << c.text;
      }
   }
   // With no argument the notation is the colon-separated one.
   EXPECT_STREQ(mac.toString().cstr(), L"00:11:22:33:44:AB");

   char narrow[MAC_ADDR_MAX_TEXT_LEN];
   EXPECT_STREQ(mac.toStringA(narrow, MacAddressNotation::HYPHEN_SEPARATED), "00-11-22-33-44-AB");
   // Six bytes need 12 digits, 5 colons and the terminator: 18 characters.
   wchar_t buffer[18];
   EXPECT_STREQ(MACToStr(bytes, buffer), L"00:11:22:33:44:AB");
   // With an odd number of bytes the last group holds a single byte.
   EXPECT_STREQ(MacAddress::parse("0011223344", true).toString(MacAddressNotation::BYTEPAIR_DOT_SEPARATED).cstr(), L"0011.2233.44");
   EXPECT_STREQ(MacAddress::NONE.toString().cstr(), L"");
}

TEST(MacAddress, ClassificationAndHashing)
{
   // Broadcast and multicast exclude each other here, although FF also has the group bit set in
   // its first byte. The eight-byte row starts like the multicast one and still is not multicast:
   // length counts too.
   struct Case
   {
      const char *text;
      bool valid, broadcast, multicast;
   } cases[] = {
       {"00:00:00:00:00:00", false, false, false},      {"FF:FF:FF:FF:FF:FF", true, true, false},
       {"01:00:5E:00:00:01", true, false, true},        {"00:11:22:33:44:55", true, false, false},
       {"01:00:5E:00:00:01:02:03", true, false, false},
   };
   for (const auto &c : cases)
   {
      MacAddress mac = MacAddress::parse(c.text);
      EXPECT_EQ(mac.isValid(), c.valid) << c.text;
      EXPECT_EQ(mac.isBroadcast(), c.broadcast) << c.text;
      EXPECT_EQ(mac.isMulticast(), c.multicast) << c.text;
   }
   EXPECT_FALSE(MacAddress::NONE.isValid());
   // A length alone gives no usable address, just as all zeros does not.
   EXPECT_FALSE(MacAddress(6).isValid());
   // A length beyond the maximum is cut to it rather than kept.
   EXPECT_EQ(MacAddress(100).length(), static_cast<size_t>(MAC_ADDR_MAX_LENGTH));

   // The same bytes at another length are another address.
   EXPECT_FALSE(MacAddress::parse("001122", true).equals(MacAddress::parse("00112200", true)));
   // Two spellings of one address must hash and compare alike, so three inserts leave two entries.
   std::unordered_set<MacAddress> set;
   set.insert(MacAddress::parse("00:11:22:33:44:55"));
   set.insert(MacAddress::parse("00-11-22-33-44-55"));
   set.insert(MacAddress::parse("00:11:22:33:44:56"));
   EXPECT_EQ(set.size(), 2u);
}

// The server's hash sets compare keys as raw bytes: an address must have no
// byte outside its value and length, whatever the memory it was made in held.
TEST(MacAddress, EqualAddressesAreOneRawKey)
{
   // Raw storage has to carry the alignment of the class before an object may be built in it.
   alignas(MacAddress) unsigned char dirty[sizeof(MacAddress)];
   alignas(MacAddress) unsigned char clean[sizeof(MacAddress)];
   // The two blocks start with different contents, so any byte the constructor leaves unwritten,
   // padding included, differs between the objects and would make two keys of them.
   memset(dirty, 0xA5, sizeof(dirty));
   memset(clean, 0, sizeof(clean));
   const uint8_t bytes[6] = {0x02, 0, 0, 0x77, 0x77, 0x02};
   MacAddress *first = new (dirty) MacAddress(bytes, 6);
   MacAddress *second = new (clean) MacAddress(bytes, 6);
   HashSet<MacAddress> set;
   set.put(*first);
   set.put(*second);
   EXPECT_EQ(set.size(), 1);
   // Objects built in place are destroyed by hand; their storage is a local array and is not
   // freed.
   first->~MacAddress();
   second->~MacAddress();
}
