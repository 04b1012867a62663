// The configuration export over a real connection to a session of the
// system user: the document arrives as a file transfer under the request's
// id with its sections in order, two exports at once each get their own
// file, and the data folder keeps no export afterwards.
#include "core-db-environment.h"
#include "data-folder-session-test.h"
#include "json-text.h"

#include <ovcore-config-tools-mapping.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovdirs.h>
#include <ovrcc.h>
#include <ovshutdown.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <csignal>
#include <dirent.h>
#include <string>
#include <vector>

namespace
{
// Sending an export and collecting it are two separate steps joined by the request id, so a test
// can have more than one export under way on one session.
class ConfigExportDownloadTest : public DataFolderSessionTest
{
 protected:
   // GoogleTest runs this once before the first test of the class, so both tests look into the
   // same folder and a file left by one would show in the other.
   static void SetUpTestSuite() { startWithDataFolder("export"); }

   // Names starting with a dot are left out, which drops "." and ".." along with hidden files.
   static std::vector<std::string> dataFolderEntries()
   {
      std::vector<std::string> names;
      DIR *dir = opendir(s_dataFolder.c_str());
      // The condition is evaluated again before each pass, so a null directory ends the loop at
      // once and readdir is not called on it.
      while (struct dirent *entry = (dir != nullptr) ? readdir(dir) : nullptr)
         if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
      if (dir != nullptr)
         closedir(dir);
      return names;
   }

   // Returns as soon as the request is sent. The returned id is what receiveExport needs to pick
   // out the matching answer.
   uint32_t sendExport(const wchar_t *description, uint32_t mappingTableId)
   {
      uint32_t requestId = client.newRequestId();
      OVCPMessage msg(CMD_EXPORT_CONFIGURATION, requestId);
      msg.setField(VID_DESCRIPTION, description);
      // A list of one: the address of the parameter serves as the array, so the count must stay 1.
      msg.setFieldFromInt32Array(VID_MAPPING_TABLE_LIST, 1, &mappingTableId);
      EXPECT_TRUE(client.send(msg));
      return requestId;
   }

   // The reply's code, then the document that followed it; null when it
   // did not come whole.
   json_t *receiveExport(uint32_t requestId)
   {
      // The reply and the file chunks carry the same request id, so they are told apart by order
      // and by message code: the reply comes first.
      std::unique_ptr<OVCPMessage> reply = client.waitForReply(requestId);
      if ((reply == nullptr) || (reply->getCode() != CMD_REQUEST_COMPLETED))
         return nullptr;
      // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
      // returns void.
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
      std::string text;
      for (;;)
      {
         // Waiting by request id keeps the chunks of two downloads apart. No message, or one that
         // is not file data, drops the text gathered so far and gives null.
         std::unique_ptr<OVCPMessage> chunk = client.waitForReply(requestId);
         if ((chunk == nullptr) || (chunk->getCode() != CMD_FILE_DATA))
            return nullptr;
         text.append(reinterpret_cast<const char *>(chunk->getBinaryData()), chunk->getBinaryDataSize());
         if (chunk->isEndOfFile())
            break;
      }
      // The caller owns the returned document and must release it with json_decref. Text that is
      // not valid JSON also gives null, so a damaged transfer fails the caller's null check.
      return json_loads(text.c_str(), 0, nullptr);
   }

};

// Calls the server's function directly, without a client session. The single element takes two
// fields, VID_LIST_BASE and the one after it.
uint32_t CreateMappingTable(const wchar_t *name)
{
   OVCPMessage msg;
   msg.setField(VID_NAME, name);
   msg.setField(VID_NUM_ELEMENTS, 1u);
   msg.setField(VID_LIST_BASE, L"1");
   msg.setField(VID_LIST_BASE + 1, L"up");
   uint32_t id = 0;
   EXPECT_EQ(UpdateMappingTable(msg, &id, MappingTableAudit()), static_cast<uint32_t>(RCC_SUCCESS));
   return id;
}
} // namespace

TEST_F(ConfigExportDownloadTest, TheDocumentIsDownloadedAndThenGone)
{
   uint32_t tableId = CreateMappingTable(L"states");
   std::unique_ptr<ConnectedSession> session;
   ASSERT_EQ(connectEncrypted(session), static_cast<uint32_t>(RCC_SUCCESS));

   json_t *document = receiveExport(sendExport(L"nightly", tableId));
   ASSERT_NE(document, nullptr);
   // Vectors are compared element by element, so a missing, extra or moved section fails here.
   EXPECT_EQ(JsonKeys(document), (std::vector<std::string>{"formatVersion", "ovslVersionV5", "server", "description", "events", "templates",
                                                       "traps", "rules", "scripts", "objectTools", "dciSummaryTables", "mappingTables",
                                                       "actions", "webServiceDefinitions", "netconfQueries", "assetManagementSchema",
                                                       "syslog", "winlog", "opentelemetry"}))
       << "no rules: no ordering and no chains";
   EXPECT_EQ(json_integer_value(json_object_get(document, "formatVersion")), 6);
   EXPECT_STREQ(json_string_value(json_object_get(document, "description")), "nightly");
   EXPECT_GT(strlen(json_string_value(json_object_get(json_object_get(document, "server"), "operatingSystem"))), 0u);
   // json_object_get and json_array_get lend references owned by the document, so nothing taken
   // from it may be released separately or used after the json_decref below.
   json_t *tables = json_object_get(document, "mappingTables");
   ASSERT_EQ(json_array_size(tables), 1u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(tables, 0), "name")), "states");
   json_decref(document);
   EXPECT_TRUE(dataFolderEntries().empty()) << "the export file is deleted once sent";
}

TEST_F(ConfigExportDownloadTest, TwoExportsAtOnceEachGetTheirOwnFile)
{
   uint32_t first = CreateMappingTable(L"first"), second = CreateMappingTable(L"second");
   std::unique_ptr<ConnectedSession> session;
   ASSERT_EQ(connectEncrypted(session), static_cast<uint32_t>(RCC_SUCCESS));

   // Five rounds on one session give a clash between the two files several chances to show.
   for (int round = 0; round < 5; round++)
   {
      // Both requests go out before either answer is read, so the second export does not wait for
      // the client to finish the first.
      uint32_t a = sendExport(L"a", first), b = sendExport(L"b", second);
      for (const auto &[requestId, name] : {std::pair{a, "first"}, std::pair{b, "second"}})
      {
         json_t *document = receiveExport(requestId);
         ASSERT_NE(document, nullptr) << "round " << round;
         // The table name tells whose file arrived: the download under id a must hold "first" and
         // the one under b "second". Swapped or shared files would fail here.
         EXPECT_STREQ(json_string_value(json_object_get(json_array_get(json_object_get(document, "mappingTables"), 0), "name")), name);
         json_decref(document);
      }
   }
   EXPECT_TRUE(dataFolderEntries().empty());
}
