// The hardware identifier: the system UUID read from SMBIOS tables built by the test.
#include "server-internal.h"

#include <gtest/gtest.h>

namespace
{
typedef std::vector<uint8_t> Bytes;

const Bytes UUID = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};

// A structure: type, length, handle, formatted bytes, then its string (each
// string ends with a zero) and the zero that ends the set; a structure
// without strings ends with two zeros.
Bytes Structure(uint8_t type, const Bytes &formatted, const char *string = "")
{
   Bytes s = formatted;
   s.insert(s.begin(), {type, static_cast<uint8_t>(4 + formatted.size()), 0x00, 0x01});
   for (const char *p = string; *p != 0; p++)
      s.push_back(static_cast<uint8_t>(*p));
   s.push_back(0);
   s.push_back(0);
   return s;
}

Bytes SystemInformation(const Bytes &uuid)
{
   Bytes formatted = {1, 2, 3, 4}; // manufacturer, product, version, serial
   formatted.insert(formatted.end(), uuid.begin(), uuid.end());
   formatted.push_back(6); // wake-up type
   return Structure(1, formatted, "Maker");
}

Bytes Join(std::initializer_list<Bytes> parts)
{
   Bytes all;
   for (const Bytes &p : parts)
      all.insert(all.end(), p.begin(), p.end());
   return all;
}
} // namespace

TEST(HardwareId, SystemUUIDFromSMBIOSTables)
{
   Bytes bios = Structure(0, {1, 2, 0, 0}, "Vendor");
   Bytes end = Structure(127, {});
   Bytes complete = Join({bios, SystemInformation(UUID), end});

   struct
   {
      const char *name;
      Bytes tables;
      Bytes expected;
   } cases[] = {
       {"after a structure with strings", complete, UUID},
       {"first structure", Join({SystemInformation(UUID), end}), UUID},
       {"all zero", Join({SystemInformation(Bytes(16, 0x00)), end}), {}},
       {"all ones", Join({SystemInformation(Bytes(16, 0xFF)), end}), {}},
       {"after the end marker", Join({end, SystemInformation(UUID)}), {}},
       {"cut inside the structure", Bytes(complete.begin(), complete.begin() + bios.size() + 12), {}},
       {"length below the header", Bytes{1, 2, 0, 0, 9, 9, 9, 9}, {}},
       {"length past the end", Bytes{1, 0xF0, 0, 0}, {}},
       {"empty", {}, {}},
   };
   for (const auto &c : cases)
      EXPECT_EQ(FindSystemUUID(c.tables), c.expected) << c.name;
}
