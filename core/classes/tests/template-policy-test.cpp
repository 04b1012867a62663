// A template's agent policies in the database and in configuration
// exchange: rows saved, loaded past a broken one and deleted before their
// file bodies; policies an import drops; file bodies exported and imported
// in XML and JSON, compressed or not, at and above "AgentPolicy.MaxFileSize".
// Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "store-restart.h"

#include <ovcore-classes-template.h>
#include <ovcore-comm-file-delivery-policy.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-import.h>
#include <ovcore-events-reference.h>
#include <ovcore-objects-lookup.h>

#include <ovbase64.h>
#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovdirs.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
std::string NarrowPath(const String &text)
{
   char *utf8 = UTF8StringFromWideString(text.cstr());
   std::string result(utf8);
   free(utf8);
   return result;
}

std::string ReadBody(const uuid &guid)
{
   std::ifstream file(NarrowPath(GetPolicyFilePath(guid)), std::ios::binary);
   std::stringstream content;
   content << file.rdbuf();
   return content.str();
}

void WriteBody(const uuid &guid, const std::string &body)
{
   std::ofstream(NarrowPath(GetPolicyFilePath(guid)), std::ios::binary | std::ios::trunc) << body;
}

bool HasBody(const uuid &guid)
{
   return std::filesystem::exists(NarrowPath(GetPolicyFilePath(guid)));
}

std::string GuidText(const uuid &guid)
{
   char text[64];
   return guid.toStringA(text);
}

std::string FileDeliveryContent(const std::vector<uuid> &files)
{
   std::string xml = "<FileDeliveryPolicy><elements><element name=\"/opt/app\"><children>";
   for (size_t i = 0; i < files.size(); i++)
      xml += "<element name=\"f" + std::to_string(i) + "\"><guid>" + GuidText(files[i]) + "</guid></element>";
   return xml + "</children></element></elements></FileDeliveryPolicy>";
}

class TemplatePolicyTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      char folder[] = "/tmp/ov-template-policy-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      m_folder = folder;
      SetOrvaneDataDirectory(String(m_folder.c_str()));
      ASSERT_TRUE(RestartObjectStore());
      tmpl = Insert(std::make_shared<Template>(L"web"));
   }
   void TearDown() override
   {
      tmpl.reset();
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"templates", L"dct_node_map", L"versionable_object", L"ap_common"});
      ConfigWriteStr(L"AgentPolicy.MaxFileSize", L"134217728", true);
      SetOrvaneDataDirectory(nullptr);
      std::filesystem::remove_all(m_folder);
   }

   uuid addPolicy(const wchar_t *name, const wchar_t *type, const std::string &content)
   {
      OVCPMessage create;
      create.setField(VID_NAME, name);
      create.setField(VID_POLICY_TYPE, type);
      create.setFieldFromUtf8String(VID_CONTENT, content.c_str());
      return tmpl->updatePolicyFromMessage(create);
   }

   std::shared_ptr<Template> restart()
   {
      uint32_t id = tmpl->getId();
      SaveEverything();
      tmpl.reset();
      EXPECT_TRUE(RestartObjectStore());
      tmpl = std::dynamic_pointer_cast<Template>(FindObjectById(id, OBJECT_TEMPLATE));
      return tmpl;
   }

   std::shared_ptr<Template> tmpl;
   ImportContext context;
   std::string m_folder;
};
} // namespace

TEST_F(TemplatePolicyTest, PoliciesComeBackAfterARestartPastABrokenRow)
{
   uuid config = addPolicy(L"settings", L"AgentConfig", "A=1");
   uuid parser = addPolicy(L"parser", L"logparserconfig", "<parser/>");
   SaveEverything();
   ExecuteSQL((L"INSERT INTO ap_common (guid,policy_name,owner_id,policy_type,file_content,version,flags,last_modified) VALUES "
               L"('broken','broken'," +
               std::to_wstring(tmpl->getId()) + L",'AgentConfig','',1,0,0)")
                  .c_str());

   LogCapture log;
   ASSERT_NE(restart(), nullptr);
   EXPECT_TRUE(tmpl->hasPolicy(config));
   EXPECT_TRUE(tmpl->hasPolicy(parser));
   EXPECT_EQ(tmpl->getPolicyCount(), 2) << "the broken row is skipped, the rows after it still load";
   EXPECT_EQ(
       log.messagesStartingWith(L"E [obj.init] Template web [" + std::to_wstring(tmpl->getId()) + L"]: cannot load agent policy broken")
           .size(),
       1u)
       << log.dump();

   OVCPMessage list;
   tmpl->fillPolicyListMessage(&list);
   EXPECT_EQ(list.getFieldAsUInt32(VID_POLICY_COUNT), 2u);
   wchar_t type[32];
   bool parserTypeNormalised = false;
   for (uint32_t base : {VID_LIST_BASE + 1, VID_LIST_BASE + 101})
      parserTypeNormalised = parserTypeNormalised || !wcscmp(list.getFieldAsString(base, type, 32), L"LogParserConfig");
   EXPECT_TRUE(parserTypeNormalised) << "the factory writes the type as it knows it";

   json_t *json = tmpl->toJson(0);
   EXPECT_EQ(json_array_size(json_object_get(json, "agentPolicy")), 2u);
   json_decref(json);
}

TEST_F(TemplatePolicyTest, RemovedPolicyLosesItsRowAndThenItsBodies)
{
   uuid body = uuid::generate();
   WriteBody(body, "payload");
   uuid files = addPolicy(L"files", L"FileDelivery", FileDeliveryContent({body}));
   SaveEverything();
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ap_common"), L"1");

   // A delete that is rolled back leaves the bodies in place.
   std::shared_ptr<GenericAgentPolicy> policy = CreateAgentPolicy(files, L"FileDelivery", tmpl->getId());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ASSERT_TRUE(policy->loadFromDatabase(hdb));
   DBBegin(hdb);
   EXPECT_TRUE(policy->deleteFromDatabase(hdb));
   EXPECT_TRUE(HasBody(body)) << "bodies wait for the commit";
   DBRollback(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_TRUE(HasBody(body));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ap_common"), L"1");

   EXPECT_TRUE(tmpl->removePolicy(files));
   hdb = DBConnectionPoolAcquireConnection();
   DBBegin(hdb);
   EXPECT_TRUE(tmpl->saveToDatabase(hdb));
   DBRollback(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ap_common"), L"1");
   EXPECT_TRUE(HasBody(body)) << "a save rolled back deletes nothing";
   SaveEverything();
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ap_common"), L"0") << "the next save deletes the row after all";
   EXPECT_FALSE(HasBody(body));
   ASSERT_NE(restart(), nullptr);
   EXPECT_EQ(tmpl->getPolicyCount(), 0);
}

TEST_F(TemplatePolicyTest, PoliciesAnImportDropsDoNotComeBack)
{
   uuid dropped = addPolicy(L"old", L"AgentConfig", "A=1");
   SaveEverything();
   std::string kept = GuidText(uuid::generate());
   const std::string json = R"({"agentPolicies":[{"guid":")" + kept + R"(","type":"AgentConfig","name":"new","content":"B=2"},
      {"guid":")" + kept + R"(","type":"AgentConfig","name":"newer","content":"B=3"}, 7]})";
   json_t *data = json_loads(json.c_str(), 0, nullptr);
   ASSERT_NE(data, nullptr);
   tmpl->updateFromImport(data, &context);
   json_decref(data);
   EXPECT_FALSE(tmpl->hasPolicy(dropped));
   EXPECT_EQ(tmpl->getPolicyCount(), 1) << "the same GUID twice keeps the later one";

   ASSERT_NE(restart(), nullptr);
   EXPECT_FALSE(tmpl->hasPolicy(dropped));
   EXPECT_TRUE(tmpl->hasPolicy(uuid::parseA(kept.c_str())));
   EXPECT_EQ(QueryValue(L"SELECT policy_name FROM ap_common"), L"newer");
}

// Bodies of a 64-byte limit: one that compresses, one that does not, one
// exactly at the limit (which export refuses and import accepts).
TEST_F(TemplatePolicyTest, FileBodiesTravelThroughExportAndImport)
{
   ConfigWriteStr(L"AgentPolicy.MaxFileSize", L"64", true);
   uuid compressible = uuid::generate(), plain = uuid::generate(), atLimit = uuid::generate();
   const std::string compressibleBody(60, 'a'), plainBody = "0123456789", limitBody(64, 'z');
   WriteBody(compressible, compressibleBody);
   WriteBody(plain, plainBody);
   WriteBody(atLimit, limitBody);
   uuid policyGuid = addPolicy(L"files", L"FileDelivery", FileDeliveryContent({compressible, plain, atLimit}));

   json_t *records = json_array();
   StringList problems;
   tmpl->createExportRecord(records, &problems);
   ASSERT_EQ(problems.size(), 1);
   EXPECT_NE(wcsstr(problems.get(0), L"file is too large (64 bytes, limit is 64 bytes)"), nullptr) << problems.get(0);
   EXPECT_NE(wcsstr(problems.get(0), L"File \"/opt/app/f2\" in policy \"files\" of template \"web\""), nullptr) << problems.get(0);
   json_t *policy = json_array_get(json_object_get(json_array_get(records, 0), "agentPolicies"), 0);
   json_t *files = json_object_get(policy, "files");
   ASSERT_EQ(json_array_size(files), 2u);
   EXPECT_TRUE(json_is_true(json_object_get(json_array_get(files, 0), "compression")));
   EXPECT_EQ(json_object_get(json_array_get(files, 1), "compression"), nullptr) << "compression only where it is smaller";
   EXPECT_EQ(strlen(json_string_value(json_object_get(json_array_get(files, 1), "hash"))), 24u);

   // JSON: the bodies come back into an empty store; the one left out is missing.
   for (const uuid &guid : {compressible, plain, atLimit})
      std::filesystem::remove(NarrowPath(GetPolicyFilePath(guid)));
   json_t *exported = json_incref(json_array_get(records, 0));
   json_decref(records);
   tmpl->updateFromImport(exported, &context);
   json_decref(exported);
   EXPECT_TRUE(tmpl->hasPolicy(policyGuid));
   EXPECT_EQ(ReadBody(compressible), compressibleBody);
   EXPECT_EQ(ReadBody(plain), plainBody);
   EXPECT_FALSE(HasBody(atLimit));
   EXPECT_NE(wcsstr(context.getLog().cstr(), (L"File with GUID " + String(atLimit.toString()) + L" missing from policy files").cstr()),
             nullptr)
       << context.getLog().cstr();

   // XML: hexadecimal hashes; exactly the limit is accepted, one byte more is not.
   auto xmlFile = [](int id, const uuid &guid, const std::string &body, bool validHash)
   {
      uint8_t hash[16];
      unsigned int size = 0;
      EVP_Digest(body.data(), body.size(), hash, &size, EVP_md5(), nullptr);
      char hex[33];
      for (int i = 0; i < 16; i++)
         snprintf(hex + 2 * i, 3, "%02x", hash[i]);
      char *data = Base64Encode(reinterpret_cast<const BYTE *>(body.data()), body.size());
      std::string xml = "<file id=\"" + std::to_string(id) + "\"><name>FileDelivery-" + GuidText(guid) + "</name><size>" +
                        std::to_string(body.size()) + "</size><data>" + data + "</data><hash>" + std::string(hex, validHash ? 32 : 31) +
                        "</hash></file>";
      free(data);
      return xml;
   };
   uuid tooLarge = uuid::generate(), badHash = uuid::generate();
   std::string content = FileDeliveryContent({atLimit, tooLarge, badHash});
   std::string escaped;
   for (char ch : content)
      escaped += (ch == '<') ? "&lt;" : (ch == '>') ? "&gt;" : (ch == '"') ? "&quot;" : std::string(1, ch);
   std::string xml = "<template><agentPolicies><agentPolicy id=\"1\"><guid>" + GuidText(policyGuid) +
                     "</guid><type>FileDelivery</type><name>files</name><content>" + escaped + "</content><files>" +
                     xmlFile(1, atLimit, limitBody, true) + xmlFile(2, tooLarge, limitBody + "!", true) + xmlFile(3, badHash, "x", false) +
                     "</files></agentPolicy></agentPolicies></template>";
   Config config;
   ASSERT_TRUE(config.loadXmlConfigFromMemory(xml.c_str(), xml.size(), nullptr, "template", true));
   tmpl->updateFromImport(config.getEntry(L"/"), &context, true);
   EXPECT_EQ(ReadBody(atLimit), limitBody);
   EXPECT_FALSE(HasBody(tooLarge));
   EXPECT_FALSE(HasBody(badHash));
   EXPECT_NE(wcsstr(context.getLog().cstr(), L"is too large (65 bytes, limit is 64 bytes) while importing policy files"), nullptr)
       << context.getLog().cstr();
   EXPECT_NE(wcsstr(context.getLog().cstr(), L"Missing or invalid hash for file FileDelivery-"), nullptr) << context.getLog().cstr();
}

TEST_F(TemplatePolicyTest, LogParserRulesAddTheirEventsToTheTemplates)
{
   DefineEventTemplates({100001, 100002});
   uuid parser = addPolicy(L"app log", L"LogParserConfig", R"(<parsers>
      <parser><rules><rule><match>fail</match><event>TEST_EVENT_100001</event></rule></rules></parser>
      <parser><rules><rule><match>warn</match><event>100002</event></rule></rules></parser></parsers>)");
   addPolicy(L"broken", L"LogParserConfig", "<parser>");
   LogCapture log;
   std::unique_ptr<HashSet<uint32_t>> events(tmpl->getRelatedEventsList());
   EXPECT_TRUE(events->contains(100001));
   EXPECT_TRUE(events->contains(100002));
   EXPECT_TRUE(log.contains(L"LogParserPolicy::getEventList: Cannot create parser from broken configuration")) << log.dump();

   ObjectArray<EventReference> first(4, 4, Ownership::True), second(4, 4, Ownership::True);
   tmpl->getEventReferences(100001, &first);
   ASSERT_EQ(first.size(), 1);
   EXPECT_EQ(first.get(0)->guid, parser);
   EXPECT_STREQ(first.get(0)->name.cstr(), L"app log");
   EXPECT_EQ(first.get(0)->ownerId, tmpl->getId());
   tmpl->getEventReferences(100002, &second);
   EXPECT_EQ(second.size(), 0) << "only the first parser answers whether the policy uses an event";
}

TEST_F(TemplatePolicyTest, PolicyFilesResolveToTheirStoreNamesOnlyInFileDeliveryPolicies)
{
   uuid body = uuid::generate();
   uuid files = addPolicy(L"files", L"FileDelivery", FileDeliveryContent({body}));
   uuid parser = addPolicy(L"parser", L"LogParserConfig", "<parser/>");
   struct Case
   {
      const char *name;
      uuid policy;
      uuid file;
      uint32_t rcc;
   } cases[] = {
       {"a file of the policy", files, body, RCC_SUCCESS},
       {"a file the policy does not list", files, uuid::generate(), RCC_INVALID_REQUEST},
       {"a log parser policy", parser, body, RCC_INVALID_POLICY_ID},
       {"no such policy", uuid::generate(), body, RCC_INVALID_POLICY_ID},
   };
   for (const Case &c : cases)
   {
      wchar_t storeName[128] = L"";
      EXPECT_EQ(tmpl->resolvePolicyFile(c.policy, c.file, storeName, 128), c.rcc) << c.name;
      if (c.rcc == RCC_SUCCESS)
         EXPECT_EQ(std::wstring(storeName), L"FileDelivery-" + std::wstring(body.toString().cstr()));
   }
   OVCPMessage details;
   EXPECT_TRUE(tmpl->fillPolicyDetailsMessage(&details, files));
   EXPECT_EQ(details.getFieldAsGUID(VID_LIST_BASE), files);
   EXPECT_FALSE(tmpl->fillPolicyDetailsMessage(&details, uuid::generate()));
}

// A client copies a policy by creating one with the same content and
// asking it to renew its file GUIDs.
TEST_F(TemplatePolicyTest, DeletingACopiedPolicyLeavesTheOthersBodies)
{
   uuid body = uuid::generate();
   WriteBody(body, "payload");
   uuid original = addPolicy(L"files", L"FileDelivery", FileDeliveryContent({body}));
   uuid copy = addPolicy(L"files (copy)", L"FileDelivery", FileDeliveryContent({body}));
   OVCPMessage renew;
   renew.setField(VID_GUID, copy);
   renew.setField(VID_NAME, L"files (copy)");
   renew.setField(VID_RENEW_FILE_GUIDS, static_cast<int16_t>(1));
   EXPECT_EQ(tmpl->updatePolicyFromMessage(renew), copy);
   SaveEverything();

   EXPECT_TRUE(tmpl->removePolicy(original));
   SaveEverything();
   EXPECT_FALSE(HasBody(body));
   OVCPMessage details;
   ASSERT_TRUE(tmpl->fillPolicyDetailsMessage(&details, copy));
   std::unique_ptr<char, decltype(&free)> content(details.getFieldAsUtf8String(VID_LIST_BASE + 3), free);
   std::vector<FileInfo> files = BuildFileList(content.get(), false);
   ASSERT_EQ(files.size(), 1u);
   EXPECT_EQ(ReadBody(files[0].guid), "payload");
}
