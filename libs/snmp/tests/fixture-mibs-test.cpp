// The fixture MIBs that the test snmpd serves through pass_persist, read
// back with our walk: every row of every table file, in OID order, with its
// type and value. The device driver tests build on these tables.
#include "snmp-peer.h"
#include <algorithm>
#include <sstream>

namespace
{
// A table row, or a walked variable rendered as the table writes it.
struct FixtureRow
{
   SNMP_ObjectId oid;
   std::string type;
   std::string value;
};

const struct
{
   const char *file;
   const wchar_t *root;
} s_fixtures[] = {
   {"bridge.tbl", L".1.3.6.1.2.1.17"},
   {"ieee8021-pae.tbl", L".1.0.8802.1.1.1"},
   {"entity.tbl", L".1.3.6.1.2.1.47"},
};

std::vector<FixtureRow> ReadTable(const std::string &path)
{
   std::vector<FixtureRow> rows;
   std::ifstream in(path);
   std::string line;
   while (std::getline(in, line))
   {
      if (line.empty() || line[0] == '#')
         continue;
      std::istringstream fields(line);
      std::string oid;
      FixtureRow row;
      fields >> oid >> row.type;
      std::getline(fields >> std::ws, row.value);
      row.oid = SNMP_ObjectId::parseA(oid.c_str());
      if (row.type == "octet")
         std::transform(row.value.begin(), row.value.end(), row.value.begin(), ::toupper);
      rows.push_back(row);
   }
   std::sort(rows.begin(), rows.end(), [](const FixtureRow &a, const FixtureRow &b) { return a.oid < b.oid; });
   return rows;
}

std::string HexBytes(const BYTE *bytes, size_t length)
{
   std::string text;
   char hex[4];
   for (size_t i = 0; i < length; i++)
   {
      snprintf(hex, sizeof(hex), (i == 0) ? "%02X" : " %02X", bytes[i]);
      text += hex;
   }
   return text;
}

// The variable in the table's terms; bytes are shown as hex where the table
// gives hex, so that the two compare.
FixtureRow Rendered(const SNMP_Variable &v, const std::string &tableType)
{
   char text[512];
   switch (v.getType())
   {
   case ASN_INTEGER:
      return {v.getName(), "integer", std::to_string(v.getValueAsInt())};
   case ASN_OBJECT_ID:
      return {v.getName(), "objectid", v.getValueAsObjectId().toStringA(text, sizeof(text))};
   case ASN_OCTET_STRING:
      if (tableType == "octet")
         return {v.getName(), "octet", HexBytes(v.getValue(), v.getValueLength())};
      return {v.getName(), "string", std::string(reinterpret_cast<const char *>(v.getValue()), v.getValueLength())};
   default:
      return {v.getName(), "type " + std::to_string(v.getType()), ""};
   }
}
} // namespace

TEST(SnmpFixtureMibs, WalkGivesEveryTableRow)
{
   REQUIRE_SNMP_PEER();
   std::string folder = SnmpPeer::get().value("ORVANE_TEST_SNMP_FIXTURES");
   ASSERT_FALSE(folder.empty());
   auto t = SnmpPeer::get().community(SNMP_VERSION_2C);
   for (const auto &fixture : s_fixtures)
   {
      SCOPED_TRACE(fixture.file);
      std::vector<FixtureRow> expected = ReadTable(folder + "/" + fixture.file);
      ASSERT_FALSE(expected.empty());
      std::vector<SNMP_Variable> walked;
      uint32_t rc = SnmpWalk(t.get(), fixture.root,
                             [&walked](SNMP_Variable *v) -> uint32_t
                             {
                                walked.push_back(*v);
                                return SNMP_ERR_SUCCESS;
                             });
      EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
      ASSERT_EQ(expected.size(), walked.size());
      for (size_t i = 0; i < expected.size(); i++)
      {
         FixtureRow row = Rendered(walked[i], expected[i].type);
         char oid[512];
         SCOPED_TRACE(expected[i].oid.toStringA(oid, sizeof(oid)));
         EXPECT_EQ(expected[i].oid, row.oid);
         EXPECT_EQ(expected[i].type, row.type);
         EXPECT_EQ(expected[i].value, row.value);
      }
   }
}
