// Addresses in object id indexes: every address shape with and without prefix length, clamped
// prefixes, and how far an entry reaches when it is short, malformed or of unknown type.
#include <ovsrvndd.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// consumed tells a caller where the next part of the index starts. It counts what the entry claims
// to take, even when elements are missing: {1, 4, 192, 0} has four elements but claims 2 + 4 = 6.
struct Case
{
   const char *what;
   std::vector<uint32_t> oid;
   bool withPrefix;
   const wchar_t *address; // null: invalid
   int maskBits;
   int consumed;
};

// With a length element IPv4 takes 2 + 4 = 6 elements, and 7 with a prefix, so the trailing 99 is
// left alone. Without it the count is 1 + 4 = 5. Zone elements are counted but are not part of the
// address: 2 + 8 + 1 = 11. An unknown type is still skipped by its length, 2 + 3 = 5.
const Case CASES[] = {
    {"too short", {1}, false, nullptr, 0, 0},
    {"IPv4 with length", {1, 4, 192, 0, 2, 1}, false, L"192.0.2.1", 32, 6},
    {"IPv4 with length and prefix", {1, 4, 192, 0, 2, 0, 24, 99}, true, L"192.0.2.0", 24, 7},
    {"IPv4 without length", {1, 10, 1, 2, 3}, false, L"10.1.2.3", 32, 5},
    {"IPv4 without length, prefix", {1, 10, 1, 2, 0, 16}, true, L"10.1.2.0", 16, 6},
    {"IPv4 prefix clamped", {1, 4, 10, 0, 0, 0, 40}, true, L"10.0.0.0", 32, 7},
    {"IPv4 with zone", {3, 8, 192, 0, 2, 5, 0, 0, 0, 7, 28}, true, L"192.0.2.5", 28, 11},
    {"IPv6", {2, 16, 0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 64}, true, L"fd00::2", 64, 19},
    {"IPv6 prefix clamped", {2, 16, 0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200}, true, L"fd00::", 128, 19},
    {"IPv6 with zone", {4, 20, 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3}, false, L"fe80::1", 128, 22},
    {"elements run out", {1, 4, 192, 0}, false, nullptr, 0, 6},
    {"prefix missing", {2, 16, 0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, true, nullptr, 0, 19},
    {"IPv6 with wrong length", {2, 4, 1, 2, 3, 4}, false, nullptr, 0, 6},
    {"IPv4 zone with wrong length", {3, 4, 1, 2, 3, 4, 8}, true, nullptr, 0, 7},
    {"unknown type", {16, 3, 1, 2, 3}, false, nullptr, 0, 5},
};
} // namespace

TEST(InetAddressFromOIDTest, DecodesEveryAddressShape)
{
   for (const Case &c : CASES)
   {
      SCOPED_TRACE(c.what);
      // Not 0, because 0 is the expected answer for the entry that is too short.
      int consumed = -1;
      InetAddress address = InetAddressFromOID(c.oid.data(), c.oid.size(), c.withPrefix, &consumed);
      EXPECT_EQ(c.consumed, consumed);
      // consumed is checked before this branch, so invalid entries must report their reach too.
      if (c.address == nullptr)
      {
         EXPECT_FALSE(address.isValid());
         continue;
      }
      EXPECT_EQ(InetAddress::parse(c.address), address);
      EXPECT_EQ(c.maskBits, address.getMaskBits());
      // The out parameter is optional: passing null must not change the decoding.
      EXPECT_TRUE(InetAddressFromOID(c.oid.data(), c.oid.size(), c.withPrefix, nullptr).isValid()) << "without consumed";
   }
}
