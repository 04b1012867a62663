// The web service definition registry on a database made by the creation
// script: message, JSON and legacy document forms in and out, the password
// kept encrypted and never given out, replacement and deletion with a
// database that fails, lookups and the import rules.
#include "core-db-environment.h"

#include <ovcore-dc-services-websvc.h>
#include <ovcore-dc-services.h>
#include <ovcore-events-import.h>

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>

namespace
{
// The tests search the JSON texts for the fragment Pa55, so a changed password needs the same
// change there.
const wchar_t *const PASSWORD = L"Pa55-w0rd!";

// Takes over the caller's reference and releases it, so the value must not be used afterwards.
// Sorted keys put "name" before "value", which the search for the headers relies on. The text from
// json_dumps belongs to the caller and is freed here; if it is null the result is empty.
std::string Dump(json_t *json)
{
   char *text = json_dumps(json, JSON_SORT_KEYS);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   json_decref(json);
   return result;
}

// Returns a new reference that the caller has to release. A text that does not parse is reported
// with the parser's message and gives null.
json_t *Parsed(const char *text)
{
   json_error_t error;
   json_t *json = json_loads(text, 0, &error);
   EXPECT_NE(json, nullptr) << error.text;
   return json;
}

// The registry is shared by the whole process, so each test has to start it from empty tables.
class WebServiceRegistryTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // The tables are emptied before the load; the other way round the registry would keep the
      // definitions of the test before.
      ClearTables({L"websvc_definitions", L"websvc_headers"});
      LoadWebServiceDefinitions();
   }

   // Method and authentication are plain numbers so that a test can send values outside the
   // enumerations. A null password leaves the field out altogether, which is how a change asks to
   // keep the stored one. The single header takes two fields in a row, its name and then its
   // value.
   static std::shared_ptr<WebServiceDefinition> fromMessage(uint32_t id, const wchar_t *name, int16_t method, int16_t auth,
                                                          const wchar_t *password)
   {
      OVCPMessage msg;
      msg.setField(VID_WEBSVC_ID, id);
      msg.setField(VID_NAME, name);
      msg.setField(VID_URL, L"https://svc.test/%1");
      msg.setField(VID_HTTP_REQUEST_METHOD, method);
      msg.setField(VID_AUTH_TYPE, auth);
      msg.setField(VID_LOGIN_NAME, L"reader");
      if (password != nullptr)
         msg.setField(VID_PASSWORD, password);
      msg.setField(VID_NUM_HEADERS, static_cast<int32_t>(1));
      msg.setField(VID_LIST_BASE_2, L"Accept");
      msg.setField(VID_LIST_BASE_2 + 1, L"application/json");
      return std::make_shared<WebServiceDefinition>(msg);
   }

   // Reads the column straight from the database, past the registry and its decryption.
   static std::wstring storedPassword(uint32_t id)
   {
      return QueryValue((L"SELECT password FROM websvc_definitions WHERE id=" + std::to_wstring(id)).c_str());
   }
};
} // namespace

TEST_F(WebServiceRegistryTest, DefinitionsAreStoredReplacedAndFoundByIdNameAndGuid)
{
   std::shared_ptr<WebServiceDefinition> created = fromMessage(0, L"Weather", 7, 9, PASSWORD);
   ASSERT_NE(created->id, 0u) << "id 0 takes a new one";
   EXPECT_EQ(created->httpRequestMethod, HttpRequestMethod::GET) << "method 7 is out of range";
   EXPECT_EQ(created->authType, WebServiceAuthType::NONE) << "authentication 9 is out of range";
   // The same call creates a definition and, further down, replaces the one with the same id.
   ASSERT_EQ(ModifyWebServiceDefinition(created), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(storedPassword(created->id).find(PASSWORD), std::wstring::npos) << "the password is never stored in the clear";

   std::shared_ptr<WebServiceDefinition> changed = fromMessage(created->id, L"Weather v2", 1, 4, nullptr);
   // The message carries no GUID, so it is copied over for the lookup by GUID below to find the
   // changed definition.
   changed->guid = created->guid;
   ASSERT_EQ(ModifyWebServiceDefinition(changed), static_cast<uint32_t>(RCC_SUCCESS));

   // Reloading drops the objects in memory, so the checks below see what the database gave back,
   // including a password that went through encryption and decryption.
   LoadWebServiceDefinitions();
   ASSERT_EQ(GetWebServiceDefinitions().size(), 1u);
   std::shared_ptr<WebServiceDefinition> stored = FindWebServiceDefinition(created->id);
   ASSERT_NE(stored, nullptr);
   EXPECT_EQ(stored, FindWebServiceDefinition(L"WEATHER V2")) << "names are compared ignoring case";
   EXPECT_EQ(stored, FindWebServiceDefinition(created->guid));
   // The old name must stop matching once the definition is renamed.
   EXPECT_EQ(FindWebServiceDefinition(L"Weather"), nullptr);
   EXPECT_EQ(stored->password, String(PASSWORD)) << "a change without a password keeps the stored one";
   EXPECT_EQ(stored->httpRequestMethod, HttpRequestMethod::POST);
   EXPECT_STREQ(stored->headers.get(L"Accept"), L"application/json");
}

TEST_F(WebServiceRegistryTest, ThePasswordNeverLeavesInMessagesJsonOrExports)
{
   std::shared_ptr<WebServiceDefinition> definition = fromMessage(0, L"Secret", 0, 1, PASSWORD);
   ASSERT_EQ(ModifyWebServiceDefinition(definition), static_cast<uint32_t>(RCC_SUCCESS));

   OVCPMessage record;
   definition->fillMessage(&record);
   // The receiver learns only that a password is set, through a separate field.
   EXPECT_FALSE(record.isFieldExist(VID_PASSWORD));
   EXPECT_EQ(record.getFieldAsUInt16(VID_PASSWORD_IS_SET), 1);

   // Dump releases the array returned here. The two positive searches show that the definition is
   // in the text, so the missing password is not just an empty result.
   std::string json = Dump(GetWebServiceDefinitionsAsJson());
   EXPECT_EQ(json.find("Pa55"), std::string::npos) << json;
   EXPECT_NE(json.find("\"passwordSet\": true"), std::string::npos) << json;
   EXPECT_NE(json.find("\"headers\": [{\"name\": \"Accept\", \"value\": \"application/json\"}]"), std::string::npos) << json;

   json_t *exported = json_array();
   // The same id twice with an unknown one between them: three ids give two elements, so a
   // repeated id is exported again.
   uint32_t ids[] = {definition->id, 999999, definition->id};
   ExportWebServiceDefinitions(exported, 3, ids);
   // The size is read before Dump, which releases the array.
   EXPECT_EQ(json_array_size(exported), 2u) << "a listed id that does not exist is left out";
   std::string exportText = Dump(exported);
   EXPECT_EQ(exportText.find("Pa55"), std::string::npos) << exportText;
   EXPECT_EQ(GetWebServiceDefinitionAsJson(999999), nullptr);
}

TEST_F(WebServiceRegistryTest, AFailedDeletionKeepsTheDefinitionAndAMissingOneIsReported)
{
   std::shared_ptr<WebServiceDefinition> definition = fromMessage(0, L"Kept", 0, 0, nullptr);
   ASSERT_EQ(ModifyWebServiceDefinition(definition), static_cast<uint32_t>(RCC_SUCCESS));
   // The tables held nothing before this test, so an id 1000 higher belongs to no definition and
   // gets its own code, distinct from a database failure.
   EXPECT_EQ(DeleteWebServiceDefinition(definition->id + 1000), static_cast<uint32_t>(RCC_INVALID_WEB_SERVICE_ID));

   // With its table renamed, the deletion of the headers fails. The name is restored before the
   // result is compared, because the queries and the second deletion below need the table.
   ExecuteSQL(L"ALTER TABLE websvc_headers RENAME TO websvc_headers_away");
   uint32_t rcc = DeleteWebServiceDefinition(definition->id);
   ExecuteSQL(L"ALTER TABLE websvc_headers_away RENAME TO websvc_headers");
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_DB_FAILURE));
   // The comparison is of pointers: the very same object is in the registry again, not a copy
   // loaded from the database.
   EXPECT_EQ(FindWebServiceDefinition(definition->id), definition) << "the failed deletion puts the definition back";
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM websvc_definitions"), L"1");

   // Once the table is back, the same call succeeds, so the failed attempt left nothing that
   // blocks a later one.
   EXPECT_EQ(DeleteWebServiceDefinition(definition->id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(FindWebServiceDefinition(definition->id), nullptr);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM websvc_definitions"), L"0");
}

TEST_F(WebServiceRegistryTest, JsonNumbersMayComeAsTextsAndHeadersAsAnObject)
{
   // Each value is in an unusual form: "0x0B" is read as hexadecimal, 11, the text "2" as PUT, and
   // true as BASIC. Of the three headers only X-A has both a name and a text value.
   json_t *json = Parsed("{\"name\":\"N\",\"flags\":\"0x0B\",\"httpRequestMethod\":\"2\",\"authType\":true,\"requestTimeout\":\"1500\","
                         "\"headers\":{\"X-A\":\"1\",\"X-B\":5,\"\":\"none\"}}");
   WebServiceDefinition definition(json, 42);
   // Released before the checks, so the definition must hold its own copies of the texts.
   json_decref(json);
   EXPECT_EQ(definition.id, 42u);
   EXPECT_EQ(definition.flags, 11u);
   EXPECT_EQ(definition.httpRequestMethod, HttpRequestMethod::PUT);
   EXPECT_EQ(definition.authType, WebServiceAuthType::BASIC);
   EXPECT_EQ(definition.requestTimeout, 1500u);
   // The document names no GUID, so the definition makes one.
   EXPECT_FALSE(definition.guid.isNull());
   // An absent password is remembered as not given, which is different from an empty one.
   EXPECT_FALSE(definition.passwordGiven);
   EXPECT_EQ(definition.headers.size(), 1) << "a value that is no text and an empty name are skipped";
}

TEST_F(WebServiceRegistryTest, ImportsSkipOrOverwriteTheSameGuidAndRefuseATakenName)
{
   const uuid guid = uuid::generate();
   std::string guidText = Narrow(guid.toString().cstr());
   // Builds a document whose GUID is the shared one unless another is passed. It returns a new
   // reference for the loop below to release.
   auto document = [&guidText](const char *name, const char *url, const char *guidOverride) {
      std::string text = std::string("{\"name\":\"") + name + "\",\"url\":\"" + url + "\",\"guid\":\"" +
                         ((guidOverride != nullptr) ? guidOverride : guidText.c_str()) + "\",\"password\":\"imported\"}";
      return Parsed(text.c_str());
   };
   struct Step
   {
      const char *name;
      const char *guid;
      bool overwrite;
      // A skipped import also counts as success, so the log text is what tells the first two steps
      // apart.
      bool result;
      // A part of the log is enough, since the messages go on with details such as the GUID.
      const wchar_t *logged;
   };
   const std::string otherGuid = Narrow(uuid::generate().toString().cstr());
   // The steps build on one another. The second finds the GUID and leaves "Import" as it is; the
   // third overwrites it and so renames it. Only then is "renamed" taken, compared without regard
   // to case, and the fourth step with its other GUID is refused. Run before the third, it would
   // find no clash.
   const Step steps[] = {
       {"Import", nullptr, false, true, L"Web service definition \"Import\" created"},
       {"Renamed", nullptr, false, true, L"Found existing web service definition \"Import\" with GUID"},
       {"Renamed", nullptr, true, true, L"(overwrite)"},
       {"renamed", otherGuid.c_str(), false, false, L"Web service definition with name \"renamed\" already exists"},
       {"", nullptr, false, false, L"Missing web service definition name"},
   };
   for (const Step &step : steps)
   {
      // A new context for each step keeps the text of earlier steps out of the log being searched.
      ImportContext context;
      json_t *json = document(step.name, "https://imported.test/", step.guid);
      EXPECT_EQ(ImportWebServiceDefinition(json, step.overwrite, &context), step.result) << step.name;
      json_decref(json);
      EXPECT_TRUE(context.getLog().contains(step.logged)) << step.name << ": " << Narrow(context.getLog().cstr());
   }
   // One definition is left: the skip, the overwrite and the two refusals added none.
   ASSERT_EQ(GetWebServiceDefinitions().size(), 1u);
   std::shared_ptr<WebServiceDefinition> imported = FindWebServiceDefinition(guid);
   ASSERT_NE(imported, nullptr);
   EXPECT_EQ(imported->name, String(L"Renamed")) << "the overwrite keeps the id and takes the document";
}

TEST_F(WebServiceRegistryTest, ALegacyEntryGivesEveryFieldAndItsHeaders)
{
   Config config;
   const char *xml = "<config><webServiceDefinition><guid>5b8b31f2-3a4e-4c3e-9d55-3b2f0c1d7e11</guid><name>Legacy</name>"
                     "<url>http://legacy.test/</url><httpRequestMethod>4</httpRequestMethod><authType>2</authType>"
                     "<retentionTime>30000</retentionTime><timeout>2000</timeout><flags>5</flags>"
                     "<headers><header1><name>X-One</name><value>1</value></header1><header2><value>nameless</value></header2>"
                     "</headers></webServiceDefinition></config>";
   // The root element is named here, so the path below starts beneath it.
   ASSERT_TRUE(config.loadXmlConfigFromMemory(xml, strlen(xml), nullptr, "config", false));
   // The entry belongs to config, which has to live until the import has read it.
   ConfigEntry *entry = config.getEntry(L"/webServiceDefinition");
   ASSERT_NE(entry, nullptr);
   ImportContext context;
   // The legacy entry goes through an overload of the same import function that takes a
   // configuration entry and reports to the same kind of context.
   ASSERT_TRUE(ImportWebServiceDefinition(*entry, false, &context)) << Narrow(context.getLog().cstr());
   std::shared_ptr<WebServiceDefinition> imported = FindWebServiceDefinition(L"Legacy");
   ASSERT_NE(imported, nullptr);
   EXPECT_EQ(imported->guid.toString(), String(L"5b8b31f2-3a4e-4c3e-9d55-3b2f0c1d7e11"));
   // The numbers in the document map to the enumerations: method 4 is PATCH and authentication 2
   // is DIGEST.
   EXPECT_EQ(imported->httpRequestMethod, HttpRequestMethod::PATCH);
   EXPECT_EQ(imported->authType, WebServiceAuthType::DIGEST);
   EXPECT_EQ(imported->cacheRetentionTime, 30000u);
   EXPECT_EQ(imported->requestTimeout, 2000u);
   EXPECT_EQ(imported->flags, 5u);
   EXPECT_EQ(imported->headers.size(), 1) << "a header without a name is skipped";
   EXPECT_STREQ(imported->headers.get(L"X-One"), L"1");
}
