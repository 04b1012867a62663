// Pseudonyms of anonymised data exports on a database made by the creation
// script: the real labels without anonymisation, item pseudonyms equal
// across exports of one server and not the digest under the server id, the
// per-class numbering of objects, one mapping line per pseudonym with its
// fields quoted, the secret kept encrypted in the metadata, and the
// mapping file's mode.
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-classes-accesspoint.h>
#include <ovcore-dc-services-export-pseudonyms.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-metadata.h>
#include <ovcore-nodes-node.h>

#include <ovsignature.h>
#include <ovtext.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Checks the pseudonymizer, its signing key and the mapping file writer against literal texts. For
// each test the fixture inserts two nodes and an access point and fetches the key, which the tests
// pass to pseudonymizers of their own; TearDown empties the object store again. The fixed GUID
// lets results be compared as text.
const uuid ITEM_GUID = uuid::parse(L"2f1d6c3e-8a4b-4c1e-9b7a-5d3e2f1a0b9c");

class DataExportPseudonymTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      first = Insert(std::make_shared<Node>(L"core-router", Address(L"10.71.0.1"), 0));
      // The comma in this name makes the mapping quote it.
      second = Insert(std::make_shared<Node>(L"edge, west", Address(L"10.71.0.2"), 0));
      accessPoint = Insert(std::make_shared<AccessPoint>(L"ap-lobby", 1, MacAddress()));
      // A fatal failure here keeps the test body from running without a key.
      ASSERT_TRUE(DataExportSigningKey(key));
   }
   void TearDown() override { ResetObjectStore(); }

   uint8_t key[32];
   std::shared_ptr<Node> first;
   std::shared_ptr<Node> second;
   std::shared_ptr<AccessPoint> accessPoint;
};
} // namespace

TEST_F(DataExportPseudonymTest, WithoutAnonymisationTheRealLabelsAreWrittenAndNoMapping)
{
   // Without anonymisation no key is needed, so null is passed.
   ExportPseudonymizer plain(false, nullptr);
   EXPECT_EQ(plain.getMetricId(5, ITEM_GUID, L"CPU"), "2f1d6c3e-8a4b-4c1e-9b7a-5d3e2f1a0b9c");
   EXPECT_EQ(plain.getObjectLabel(*first), "core-router");
   EXPECT_EQ(plain.getEventIdText(12345678901234ULL), "12345678901234");
   EXPECT_EQ(plain.getMappingText(), "");
}

TEST_F(DataExportPseudonymTest, PseudonymsJoinAcrossExportsAndObjectsAreNumberedPerClass)
{
   ExportPseudonymizer one(true, key);
   std::string metric = one.getMetricId(5, ITEM_GUID, L"CPU, total");
   // The length of a GUID as text: 32 hex digits and four hyphens.
   EXPECT_EQ(metric.size(), 36u);
   EXPECT_NE(metric, "2f1d6c3e-8a4b-4c1e-9b7a-5d3e2f1a0b9c");
   EXPECT_EQ(one.getMetricId(5, ITEM_GUID, L"CPU, total"), metric);
   EXPECT_EQ(one.getObjectLabel(*first), "node-1");
   EXPECT_EQ(one.getObjectLabel(*second), "node-2");
   EXPECT_EQ(one.getObjectLabel(*accessPoint), "accesspoint-1");
   EXPECT_EQ(one.getObjectLabel(*first), "node-1");
   std::string event = one.getEventIdText(12345678901234ULL);
   // Sixteen hex digits, or 64 bits, whatever the length of the decimal id.
   EXPECT_EQ(event.size(), 16u);
   EXPECT_EQ(event.find_first_not_of("0123456789abcdef"), std::string::npos);
   // Lines stand in the order of first use, and repeated calls add none. The event pseudonym gets
   // no line.
   EXPECT_EQ(one.getMappingText(), "pseudonym,type,id,name\n" + metric +
                                       ",metric,2f1d6c3e-8a4b-4c1e-9b7a-5d3e2f1a0b9c,\"CPU, total\"\n"
                                       "node-1,object," +
                                       std::to_string(first->getId()) + ",core-router\nnode-2,object," + std::to_string(second->getId()) +
                                       ",\"edge, west\"\naccesspoint-1,object," + std::to_string(accessPoint->getId()) + ",ap-lobby\n");

   // Fetching the key a second time must give the same one, or the pseudonyms below would differ.
   uint8_t again[32];
   ASSERT_TRUE(DataExportSigningKey(again));
   ExportPseudonymizer later(true, again);
   // Another item id and name with the same GUID, so only the GUID may decide the pseudonym.
   EXPECT_EQ(later.getMetricId(9, ITEM_GUID, L"other"), metric) << "exports of one server stay joinable";
   EXPECT_EQ(later.getEventIdText(12345678901234ULL), event);
   // The second node is asked for first here, so it takes number 1.
   EXPECT_EQ(later.getObjectLabel(*second), "node-1") << "objects are numbered per export";

   uint8_t serverId[8];
   // Most significant byte first: the shift runs from 56 for byte 0 down to 0 for byte 7.
   for (int i = 0; i < 8; i++)
      serverId[i] = static_cast<uint8_t>(g_serverId >> (56 - 8 * i));
   uint8_t guessed[MESSAGE_SIGNATURE_SIZE];
   SignMessage(ITEM_GUID.getValue(), 16, serverId, sizeof(serverId), guessed);
   EXPECT_NE(metric, Narrow(uuid(guessed).toString().cstr())) << "the server id is not the key";
}

TEST_F(DataExportPseudonymTest, TheSecretIsStoredEncryptedAndTheMappingFileIsPrivate)
{
   std::wstring stored = QueryValue(L"SELECT var_value FROM metadata WHERE var_name='DataExport.PseudonymKey'");
   // A search from the end limited to position 0 tests for the prefix.
   EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u) << Narrow(stored.c_str());
   wchar_t hex[65];
   // Two digits for each of the 32 bytes, plus the terminator.
   BinToStrW(key, 32, hex);
   EXPECT_EQ(stored.find(hex), std::wstring::npos);

   // The process id keeps parallel test runs apart.
   std::string path = testing::TempDir() + "export-1-mapping-" + std::to_string(getpid()) + ".csv";
   std::wstring widePath(path.begin(), path.end());
   ASSERT_TRUE(WriteMappingFile(widePath.c_str(), "pseudonym,type,id,name\n"));
   struct stat info;
   ASSERT_EQ(stat(path.c_str(), &info), 0);
   // The mask drops the file type bits, leaving read and write for the owner alone.
   EXPECT_EQ(info.st_mode & 0777, 0600u);
   std::ifstream file(path);
   std::stringstream content;
   content << file.rdbuf();
   EXPECT_EQ(content.str(), "pseudonym,type,id,name\n");
   unlink(path.c_str());
   // A folder that does not exist must be reported as false.
   EXPECT_FALSE(WriteMappingFile(L"/nonexistent-folder/x.csv", "x"));
}
