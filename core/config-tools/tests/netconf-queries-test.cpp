// NETCONF query definitions on a database made by the creation script: the
// message and JSON forms, lookups by id, name and GUID, deletion, export
// in list order and the import rules.
#include "core-db-environment.h"

#include <ovcore-config-tools-netconf-queries.h>
#include <ovcore-events-import.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>

namespace
{
// The caller owns the returned document and releases it. A parse error is reported as a non-fatal
// failure and gives null.
json_t *QueryDocument(const std::string &text)
{
   json_error_t error;
   json_t *json = json_loads(text.c_str(), 0, &error);
   EXPECT_NE(json, nullptr) << error.text << ": " << text;
   return json;
}

// Builds a definition from JSON with 0 as its id and saves it. Tests take the id and the GUID from
// the returned object, so they do not depend on particular numbers.
std::shared_ptr<NetconfQueryDefinition> Stored(const std::string &document)
{
   json_t *json = QueryDocument(document);
   auto definition = std::make_shared<NetconfQueryDefinition>(json, 0);
   json_decref(json);
   EXPECT_EQ(ModifyNetconfQueryDefinition(definition), static_cast<uint32_t>(RCC_SUCCESS));
   return definition;
}

class NetconfQueryTest : public testing::Test
{
 protected:
   // The rows are deleted before the load, so that the definitions in memory start out as empty as
   // the table.
   void SetUp() override
   {
      ClearTables({L"netconf_queries"});
      LoadNetconfQueryDefinitions();
   }
};
} // namespace

TEST_F(NetconfQueryTest, FormsRoundTripAndLookupsFindByIdNameAndGuid)
{
   // Neither an id nor a GUID is set, so this is the message form of a new definition.
   OVCPMessage msg;
   msg.setField(VID_NAME, L"Interfaces");
   msg.setField(VID_NETCONF_DATASTORE, static_cast<int16_t>(5));
   msg.setField(VID_NETCONF_FILTER_TYPE, static_cast<int16_t>(2));
   msg.setField(VID_FILTER, L"/interfaces");
   auto fromMessage = std::make_shared<NetconfQueryDefinition>(msg);
   ASSERT_EQ(ModifyNetconfQueryDefinition(fromMessage), static_cast<uint32_t>(RCC_SUCCESS));

   // The members come in unusual types on purpose: the text "1" is read as 1, true as 1, and
   // "0x0B" as 11. The number given as filter is not turned into text.
   std::shared_ptr<NetconfQueryDefinition> fromJson =
       Stored("{\"name\":\"Routes\",\"datastore\":\"1\",\"filterType\":true,\"flags\":\"0x0B\",\"cacheRetentionTime\":30,\"filter\":7}");
   EXPECT_FALSE(fromJson->getGuid().isNull()) << "a document without a GUID gets a new one";
   EXPECT_EQ(fromJson->getDatastore(), 1);
   EXPECT_EQ(fromJson->getFilterType(), 1);
   EXPECT_EQ(fromJson->getFlags(), 11u);
   EXPECT_EQ(fromJson->getFilter(), String(L"")) << "a filter that is no text is empty";

   // From here on the lookups must return what was read back from the database, not the objects
   // the test has just saved.
   LoadNetconfQueryDefinitions();
   std::shared_ptr<NetconfQueryDefinition> interfaces = FindNetconfQueryDefinition(fromMessage->getId());
   ASSERT_NE(interfaces, nullptr);
   EXPECT_EQ(interfaces->getDatastore(), 5) << "the server does not restrict the datastore";
   EXPECT_EQ(FindNetconfQueryDefinition(L"ROUTES")->getId(), fromJson->getId());
   EXPECT_EQ(FindNetconfQueryDefinition(fromJson->getGuid())->getId(), fromJson->getId());
   // A null GUID matches nothing.
   EXPECT_EQ(FindNetconfQueryDefinition(uuid()), nullptr);

   json_t *record = interfaces->toJson();
   EXPECT_STREQ(json_string_value(json_object_get(record, "filter")), "/interfaces");
   EXPECT_EQ(json_integer_value(json_object_get(record, "filterType")), 2);
   json_decref(record);

   json_t *exported = json_array();
   // The unknown id in the middle is skipped without an error, so three ids give two records.
   // Routes is named first although it was saved second, which tells the order of the list from
   // the order of creation.
   uint32_t ids[] = {fromJson->getId(), 999999, fromMessage->getId()};
   ExportNetconfQueryDefinitions(exported, 3, ids);
   ASSERT_EQ(json_array_size(exported), 2u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(exported, 0), "name")), "Routes") << "in the order of the list";
   json_decref(exported);

   EXPECT_EQ(DeleteNetconfQueryDefinition(999999), static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
   EXPECT_EQ(DeleteNetconfQueryDefinition(fromJson->getId()), static_cast<uint32_t>(RCC_SUCCESS));
   // Only Interfaces is left: the refused deletion removed nothing and the other one removed a
   // single row.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM netconf_queries"), L"1");
}

TEST_F(NetconfQueryTest, ImportsSkipOverwriteAndRefuseATakenName)
{
   std::shared_ptr<NetconfQueryDefinition> first = Stored("{\"name\":\"first\"}");
   Stored("{\"name\":\"second\"}");
   // Taken before any import, since three of the documents below address the first definition by
   // its GUID.
   const std::string guid = Narrow(first->getGuid().toString().cstr());
   struct Step
   {
      std::string document;
      bool overwrite;
      bool result;
      const wchar_t *logged;
   };
   // The steps share one database and run in order. A known GUID without overwrite is skipped and
   // counts as success. The refused rename leaves the name "first" in place, so the next step can
   // still change it to "renamed". A document without a GUID is matched by name: "second" is taken
   // and fails, while "third" is free and is created.
   const Step steps[] = {
       {"{\"name\":\"renamed\",\"guid\":\"" + guid + "\"}", false, true, L"Found existing NETCONF query definition \"first\" with GUID"},
       {"{\"name\":\"SECOND\",\"guid\":\"" + guid + "\"}", true, false,
        L"Cannot rename NETCONF query definition \"first\" to \"SECOND\": name already used by another definition"},
       {"{\"name\":\"renamed\",\"guid\":\"" + guid + "\",\"datastore\":3}", true, true, L"(overwrite)"},
       {"{\"name\":\"second\"}", false, false, L"NETCONF query definition with name \"second\" already exists"},
       {"{\"name\":\"third\"}", false, true, L"NETCONF query definition \"third\" created"},
       {"{\"description\":\"no name\"}", false, false, L"Missing NETCONF query definition name"},
   };
   for (const Step &step : steps)
   {
      // Each step gets its own log, so a text from an earlier step cannot satisfy the check.
      ImportContext context;
      json_t *json = QueryDocument(step.document);
      EXPECT_EQ(ImportNetconfQueryDefinition(json, step.overwrite, &context), step.result) << step.document;
      json_decref(json);
      EXPECT_TRUE(context.getLog().contains(step.logged)) << step.document << ": " << Narrow(context.getLog().cstr());
   }
   // Found under the id it had before the imports, so the overwrite changed the definition in
   // place.
   std::shared_ptr<NetconfQueryDefinition> replaced = FindNetconfQueryDefinition(first->getId());
   ASSERT_NE(replaced, nullptr);
   EXPECT_EQ(replaced->getName(), String(L"renamed"));
   EXPECT_EQ(replaced->getDatastore(), 3);
   // These are "renamed", "second" and "third"; the refused steps added nothing.
   EXPECT_EQ(GetNetconfQueryDefinitions().size(), 3u);
}
