// SNMP reads of a node from the test snmpd: raw octets as each
// interpretation reads them, what is refused before anything is asked,
// the error of each failure, and walks of an empty subtree.
#include "node-read-fixture.h"
#include "snmp-peer.h"

#include <ovsnmp-request.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <string>

namespace
{
// Adds a node that reads from the test snmpd to what NodeReadTest sets up. Its tests go through
// the node's own read methods, so they see data collection errors instead of SNMP ones.
class SnmpReadTest : public NodeReadTest
{
 protected:
   void SetUp() override
   {
      NodeReadTest::SetUp();
      REQUIRE_SNMP_PEER();
      device = Insert(std::make_shared<ReadNode>(L"snmp-device", InetAddress::LOOPBACK, 0));
      device->setCapabilities(NC_IS_SNMP);
      device->setSnmpPort(SnmpPeer::get().agentPort());
      device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   }

   // Reads one value and hands back both the error and the text, also when the read fails. The
   // size is passed on as the length of a buffer of 256 characters, so it must not be larger; a
   // smaller one provokes the error for short buffers. Port 0 means that no port is given.
   DataCollectionError read(const wchar_t *oid, int rawValueType, std::wstring *value, size_t size = 256, uint16_t port = 0)
   {
      // The filler text tells a read that stored an empty string from one that did not write to
      // the buffer.
      wchar_t buffer[256] = L"untouched";
      DataCollectionError rc = device->getMetricFromSNMP(port, SNMP_VERSION_DEFAULT, oid, buffer, size, rawValueType, nullptr, nullptr);
      *value = buffer;
      return rc;
   }

   std::shared_ptr<ReadNode> device;
};

const wchar_t *const FOUR_BYTES = L".1.3.6.1.4.1.57043.2.1.0";  // FF FF FF FF
const wchar_t *const SIX_BYTES = L".1.3.6.1.4.1.57043.2.2.0";   // 02 00 00 00 00 01
const wchar_t *const SEVEN_BYTES = L".1.3.6.1.4.1.57043.2.3.0"; // 02 00 00 00 00 01 07
const wchar_t *const ADDRESS = L".1.3.6.1.4.1.57043.2.4.0";     // 0A 01 02 03
const wchar_t *const EIGHT_BYTES = L".1.3.6.1.4.1.57043.2.5.0"; // FF FF FF FF FF FF FF FE
const wchar_t *const DOUBLE = L".1.3.6.1.4.1.57043.2.6.0";      // 1.5
} // namespace

TEST_F(SnmpReadTest, RawOctetsReadAsTheirInterpretation)
{
   struct Case
   {
      const wchar_t *oid;
      int rawValueType;
      const wchar_t *text;
   };
   // Numbers are read from the front, highest byte first. EIGHT_BYTES as type 1 uses its first
   // four bytes, FF FF FF FF, and gives -1; as type 3 it uses all eight and gives -2. Type 7 takes
   // six or eight bytes but not seven, and type 6 turns four bytes into an address but not six.
   const Case cases[] = {
      {FOUR_BYTES, 1, L"-1"},
      {FOUR_BYTES, 2, L"4294967295"},
      {EIGHT_BYTES, 1, L"-1"},
      {EIGHT_BYTES, 3, L"-2"},
      {EIGHT_BYTES, 4, L"18446744073709551614"},
      {DOUBLE, 5, L"1.500000"},
      {ADDRESS, 6, L"10.1.2.3"},
      {SIX_BYTES, 6, L""},
      {SIX_BYTES, 7, L"02:00:00:00:00:01"},
      {EIGHT_BYTES, 7, L"FF:FF:FF:FF:FF:FF:FF:FE"},
      {SEVEN_BYTES, 7, L""},
      {ADDRESS, 8, L""},
      {ADDRESS, 9, L""},
   };
   for (const Case &c : cases)
   {
      std::wstring value;
      // Octets that do not fit their interpretation are no error: the read succeeds and the text
      // is empty.
      EXPECT_EQ(read(c.oid, c.rawValueType, &value), DCE_SUCCESS) << c.oid << " as " << c.rawValueType;
      EXPECT_EQ(value, c.text) << c.oid << " as " << c.rawValueType;
   }
}

TEST_F(SnmpReadTest, EachFailureGivesItsDataCollectionError)
{
   struct Case
   {
      const char *what;
      uint64_t capabilities;
      uint32_t state;
      uint32_t flags;
      const wchar_t *oid;
      size_t size;
      // A flag instead of a number, because the port is that of the running snmpd and is looked up
      // in the loop.
      bool explicitPort;
      DataCollectionError rc;
   };
   // Some cases also fix the order of the checks. An unreachable node with a buffer of 32 gives
   // the communication error, not the one for the buffer. An explicit port gets past a missing
   // SNMP capability and past the SNMP unreachable state, but not past NF_DISABLE_SNMP.
   const Case cases[] = {
      {"an object", NC_IS_SNMP, 0, 0, L".1.3.6.1.2.1.1.5.0", 256, false, DCE_SUCCESS},
      {"no such object", NC_IS_SNMP, 0, 0, L".1.3.6.1.2.1.1.99.0", 256, false, DCE_NOT_SUPPORTED},
      {"not an OID", NC_IS_SNMP, 0, 0, L"sysName", 256, false, DCE_NOT_SUPPORTED},
      {"an empty OID", NC_IS_SNMP, 0, 0, L"", 256, false, DCE_NOT_SUPPORTED},
      {"a small buffer", NC_IS_SNMP, 0, 0, L".1.3.6.1.2.1.1.5.0", 32, false, DCE_COLLECTION_ERROR},
      {"unreachable before a small buffer", NC_IS_SNMP, DCSF_UNREACHABLE, 0, L".1.3.6.1.2.1.1.5.0", 32, false, DCE_COMM_ERROR},
      {"SNMP unreachable", NC_IS_SNMP, NSF_SNMP_UNREACHABLE, 0, L".1.3.6.1.2.1.1.5.0", 256, false, DCE_COMM_ERROR},
      {"SNMP disabled", NC_IS_SNMP, 0, NF_DISABLE_SNMP, L".1.3.6.1.2.1.1.5.0", 256, true, DCE_COMM_ERROR},
      {"no SNMP", 0, 0, 0, L".1.3.6.1.2.1.1.5.0", 256, false, DCE_COMM_ERROR},
      {"no SNMP, port given", 0, 0, 0, L".1.3.6.1.2.1.1.5.0", 256, true, DCE_SUCCESS},
      {"SNMP unreachable, port given", NC_IS_SNMP, NSF_SNMP_UNREACHABLE, 0, L".1.3.6.1.2.1.1.5.0", 256, true, DCE_SUCCESS},
   };
   for (const Case &c : cases)
   {
      device->setCapabilities(c.capabilities);
      device->setStateBits(c.state);
      // The second argument names the flag to change, so a case with 0 clears the bit again after
      // the case that disabled SNMP.
      device->updateFlags(c.flags, NF_DISABLE_SNMP);
      std::wstring value;
      EXPECT_EQ(read(c.oid, 0, &value, c.size, c.explicitPort ? SnmpPeer::get().agentPort() : 0), c.rc) << c.what;
      // The text is compared on success alone; after a failure nothing is expected of it.
      if (c.rc == DCE_SUCCESS)
      {
         EXPECT_EQ(value, L"ovtest-agent") << c.what;
      }
   }
}

TEST_F(SnmpReadTest, WalksOfAnEmptySubtreeGiveEmptyResults)
{
   const wchar_t *empty = L".1.3.6.1.4.1.57043.3";
   // Starts as null to show that the call makes a list even when it has nothing to put in it. The
   // caller owns the list and deletes it, and the same holds for the maps below.
   StringList *list = nullptr;
   ASSERT_EQ(device->getListFromSNMP(0, SNMP_VERSION_DEFAULT, empty, &list, nullptr, nullptr), DCE_SUCCESS);
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(list->size(), 0);
   delete list;
   StringMap *map = nullptr;
   ASSERT_EQ(device->getOIDSuffixListFromSNMP(0, SNMP_VERSION_DEFAULT, empty, &map, nullptr, nullptr), DCE_SUCCESS);
   ASSERT_NE(map, nullptr);
   EXPECT_EQ(map->size(), 0);
   delete map;

   // The suffixes of a subtree with values, keyed without the leading dot.
   ASSERT_EQ(device->getOIDSuffixListFromSNMP(0, SNMP_VERSION_DEFAULT, L".1.3.6.1.4.1.57043.2", &map, nullptr, nullptr), DCE_SUCCESS);
   // Six values, one for each of the OID constants at the top.
   EXPECT_EQ(map->size(), 6);
   // Example: FOUR_BYTES ends in 57043.2.1.0, and without the walked root and the dot after it the
   // key is 1.0.
   EXPECT_NE(map->get(L"1.0"), nullptr);
   delete map;
}
