// The small lists of one object through the web API: custom attributes
// (inherited, JSON values, names the server keeps), asset properties
// checked against their definitions, responsible users and their tags,
// associated dashboards, trusted objects and URLs; each change audited,
// each refusal answered with its reason and no record.
#include "audit-rows.h"
#include "json-text.h"
#include "refused-writes.h"
#include "restapi-server-fixture.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-dashboard.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>

#include <ovunicode.h>

#include <string>
#include <vector>

namespace
{
json_t *ElementNamed(json_t *array, const char *name)
{
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element)
   {
      if (strcmp(json_string_value(json_object_get(element, "name")), name) == 0)
         return element;
   }
   return nullptr;
}

// A member of the object form an audit record holds, compact.
std::string AuditedMember(const std::wstring &value, const char *member)
{
   char *text = UTF8StringFromWideString(value.c_str());
   json_t *json = json_loads(text, 0, nullptr);
   MemFree(text);
   std::string result = JsonText(json_object_get(json, member));
   json_decref(json);
   return result;
}

// Records with object forms add a summary of the change to the text.
std::wstring Opening(const std::wstring &message, const std::wstring &expected)
{
   return message.substr(0, expected.size());
}

struct Refusal
{
   const char *what;
   std::string path;
   std::string body;
   int status;
   std::string reason;
};
} // namespace

class ObjectAttributesTest : public RestApiServerTest
{
 protected:
   // The audit reads restart the background writer; it must not outlive
   // the program's last test.
   static void TearDownTestSuite() { StopDBWriter(); }

   void SetUp() override
   {
      editor = NewUser();
      reader = NewUser();
      object = Insert(std::make_shared<Container>(L"attribute holder"));
      object->setUserAccess(editor.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
      object->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   }

   template <typename T> static std::shared_ptr<T> Insert(std::shared_ptr<T> created)
   {
      NetObjInsert(created, true, false);
      return created;
   }

   std::string Path(const std::string &tail) const { return "/v1/objects/" + std::to_string(object->getId()) + tail; }

   // Each refusal sent with the method by the editor, none leaving a record.
   void ExpectRefused(const char *method, const std::vector<Refusal> &refusals) const
   {
      int32_t mark = GetLastAuditRecordId();
      for (const Refusal &r : refusals)
      {
         ApiReply reply = Request(editor, method, r.path, r.body);
         EXPECT_EQ(reply.status, r.status) << r.what << ": " << reply.body;
         EXPECT_EQ(Reason(reply), r.reason) << r.what;
      }
      EXPECT_TRUE(ReadAuditRowsAfter(mark).empty());
   }

   // The one record written since the mark.
   static AuditRow OnlyRecordSince(int32_t mark)
   {
      std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
      EXPECT_EQ(rows.size(), 1u);
      return rows.empty() ? AuditRow() : rows.back();
   }

   std::wstring ObjectText() const { return std::wstring(object->getName()) + L" [" + std::to_wstring(object->getId()) + L"]"; }

   ApiUser editor, reader;
   std::shared_ptr<Container> object;
};

TEST_F(ObjectAttributesTest, CustomAttributeNamesAndValuesAreCheckedBeforeAnythingChanges)
{
   std::string longName(128, 'n');
   ExpectRefused(
       "PUT", {
                  {"reserved name", Path("/custom-attributes/$temp"), R"({"value":"x"})", 400,
                   "Custom attribute names starting with '$' are reserved"},
                  {"128 characters", Path("/custom-attributes/" + longName), R"({"value":"x"})", 400, "Custom attribute name is too long"},
                  {"control character", Path("/custom-attributes/a%09b"), R"({"value":"x"})", 400,
                   "Custom attribute name contains invalid characters"},
                  {"a number", Path("/custom-attributes/site"), R"({"value":42})", 400,
                   "Custom attribute value must be a string, object, or array"},
                  {"a boolean as text", Path("/custom-attributes/site"), R"({"value":"x","inheritable":"true"})", 400,
                   "Field \"inheritable\" must be a boolean"},
                  {"no object", Path("/custom-attributes/site"), "[1]", 400, "Request body must be a JSON object"},
                  {"no body", Path("/custom-attributes/site"), "", 400, "Request body must be a JSON object"},
              });
   EXPECT_TRUE(object->getCustomAttribute(L"site").isNull());
   ExpectRefused("DELETE",
                 {{"reserved name", Path("/custom-attributes/$temp"), "", 400, "Custom attribute names starting with '$' are reserved"}});

   std::string name127(127, 'n');
   ApiReply accepted = Request(editor, "PUT", Path("/custom-attributes/" + name127), "{}");
   EXPECT_EQ(accepted.status, 200) << accepted.body;
   EXPECT_EQ(JsonText(accepted.json.get()), R"({"name":")" + name127 + R"(","value":"","inheritable":false})");

   ApiReply byReader = Request(reader, "PUT", Path("/custom-attributes/site"), R"({"value":"x"})");
   EXPECT_EQ(byReader.status, 403);
}

TEST_F(ObjectAttributesTest, CustomAttributesHoldTextsAndJsonValuesAndPassInheritableOnesDown)
{
   auto child = Insert(std::make_shared<Container>(L"attribute child"));
   ASSERT_TRUE(NetObj::linkObjects(object, child));
   child->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   object->setCustomAttribute(L"$hidden", SharedString(L"server's own"), 0, StateChange::IGNORE);

   int32_t mark = GetLastAuditRecordId();
   ApiReply json = Request(editor, "PUT", Path("/custom-attributes/layout"), R"({"value":{"rows":2,"cols":[1,2]},"inheritable":true})");
   ASSERT_EQ(json.status, 200) << json.body;
   EXPECT_EQ(JsonText(json.json.get()), R"({"name":"layout","value":{"rows":2,"cols":[1,2]},"inheritable":true})");
   EXPECT_STREQ(object->getCustomAttribute(L"layout").cstr(), L"{\"cols\":[1,2],\"rows\":2}") << "compact, members sorted";
   AuditRow row = OnlyRecordSince(mark);
   EXPECT_EQ(row.subsystem, L"OBJECTS");
   EXPECT_TRUE(row.success);
   EXPECT_EQ(row.objectId, object->getId());
   EXPECT_EQ(row.message, L"Custom attribute \"layout\" of object " + ObjectText() + L" changed");
   EXPECT_EQ(row.oldValue, L"");
   EXPECT_EQ(row.newValue, L"{\"cols\":[1,2],\"rows\":2}");
   ApiReply listed = Get(reader, Path("/custom-attributes"));
   json_t *structured = ElementNamed(listed.json.get(), "layout");
   EXPECT_EQ(JsonText(json_object_get(structured, "value")), R"({"cols":[1,2],"rows":2})");
   EXPECT_EQ(JsonText(json_object_get(structured, "flags")), R"({"inheritable":true,"redefined":false,"conflict":false,"json":true})");

   mark = GetLastAuditRecordId();
   ApiReply text = Request(editor, "PUT", Path("/custom-attributes/layout"), R"({"value":"flat"})");
   ASSERT_EQ(text.status, 200) << text.body;
   EXPECT_EQ(JsonText(text.json.get()), R"({"name":"layout","value":"flat","inheritable":false})");
   row = OnlyRecordSince(mark);
   EXPECT_EQ(row.oldValue, L"{\"cols\":[1,2],\"rows\":2}");
   EXPECT_EQ(row.newValue, L"flat");
   EXPECT_TRUE(child->getCustomAttribute(L"layout").isNull()) << "no longer inheritable, so gone below";

   ASSERT_EQ(Request(editor, "PUT", Path("/custom-attributes/site"), R"({"value":"north","inheritable":true})").status, 200);
   ApiReply own = Get(reader, Path("/custom-attributes"));
   ASSERT_EQ(own.status, 200) << own.body;
   EXPECT_EQ(ElementNamed(own.json.get(), "$hidden"), nullptr);
   json_t *layout = ElementNamed(own.json.get(), "layout");
   EXPECT_EQ(JsonText(json_object_get(layout, "flags")), R"({"inheritable":false,"redefined":false,"conflict":false,"json":false})");
   ApiReply inherited = Get(reader, "/v1/objects/" + std::to_string(child->getId()) + "/custom-attributes");
   ASSERT_EQ(inherited.status, 200) << inherited.body;
   ASSERT_EQ(json_array_size(inherited.json.get()), 1u) << inherited.body;
   json_t *site = ElementNamed(inherited.json.get(), "site");
   EXPECT_EQ(json_integer_value(json_object_get(site, "sourceObject")), object->getId());
   EXPECT_STREQ(json_string_value(json_object_get(site, "value")), "north");

   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(editor, "DELETE", Path("/custom-attributes/site")).status, 204);
   EXPECT_TRUE(child->getCustomAttribute(L"site").isNull());
   EXPECT_EQ(Request(editor, "DELETE", Path("/custom-attributes/never-there")).status, 204);
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u) << "a missing attribute's delete is audited too";
   EXPECT_EQ(rows[1].message, L"Custom attribute \"never-there\" of object " + ObjectText() + L" deleted");
}

// Read on a connection of the test's own: no syncer runs in this program.
TEST_F(ObjectAttributesTest, ACustomAttributeAnsweredDoneIsStoredAndOneTheDatabaseRefusesAnswers503)
{
   auto stored = [this](const wchar_t *name) {
      return QueryCommittedValue((L"SELECT COUNT(*) FROM object_custom_attributes WHERE object_id=" + std::to_wstring(object->getId()) +
                                  L" AND attr_name='" + name + L"'")
                                     .c_str());
   };
   ASSERT_EQ(Request(editor, "PUT", Path("/custom-attributes/rack"), R"({"value":"r1"})").status, 200);
   EXPECT_EQ(stored(L"rack"), L"1");
   {
      RefusedValue refused(L"object_custom_attributes", L"attr_name", L"'refused'");
      EXPECT_EQ(Request(editor, "PUT", Path("/custom-attributes/refused"), R"({"value":"x"})").status, 503);
   }
   EXPECT_EQ(stored(L"refused"), L"0");

   ASSERT_EQ(Request(editor, "DELETE", Path("/custom-attributes/rack")).status, 204);
   EXPECT_EQ(stored(L"rack"), L"0");
   EXPECT_EQ(stored(L"refused"), L"1") << "the refused change stayed marked and went with the next write";
}

TEST_F(ObjectAttributesTest, AssetPropertiesAreCheckedByTheirDefinitionsAndAuditedWithTheAsset)
{
   ClearAssetAttributes();
   RegisterAssetAttribute({.name = L"note"});
   RegisterAssetAttribute({.name = L"owner", .isMandatory = true});
   RegisterAssetAttribute({.name = L"ports", .dataType = AMDataType::INTEGER});
   auto asset = Insert(std::make_shared<Asset>(L"rack asset"));
   asset->setUserAccess(editor.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   std::string assetPath = "/v1/objects/" + std::to_string(asset->getId()) + "/asset-properties";

   ExpectRefused("PUT", {
                            {"not an asset", Path("/asset-properties/note"), R"({"value":"x"})", 400, "Object is not an asset"},
                            {"no definition", assetPath + "/colour", R"({"value":"red"})", 404, "No such attribute"},
                            {"not a text", assetPath + "/note", R"({"value":5})", 400, "Asset property value must be a string"},
                        });
   ApiReply invalid = Request(editor, "PUT", assetPath + "/ports", R"({"value":"many"})");
   EXPECT_EQ(invalid.status, 400);
   EXPECT_FALSE(Reason(invalid).empty()) << "the asset's reason: " << invalid.body;

   int32_t mark = GetLastAuditRecordId();
   for (int round = 0; round < 2; round++)
   {
      ApiReply set = Request(editor, "PUT", assetPath + "/note", R"({"value":"spare"})");
      ASSERT_EQ(set.status, 200) << set.body;
      EXPECT_EQ(JsonText(set.json.get()), R"({"name":"note","value":"spare"})");
   }
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u) << "the unchanged second value is audited as well";
   std::wstring changedText = L"Asset property \"note\" of object rack asset [" + std::to_wstring(asset->getId()) + L"] changed";
   EXPECT_EQ(Opening(rows[0].message, changedText), changedText);
   EXPECT_EQ(AuditedMember(rows[0].oldValue, "properties"), "{}");
   EXPECT_EQ(AuditedMember(rows[0].newValue, "properties"), R"({"note":"spare"})");

   ASSERT_EQ(asset->setProperty(L"owner", L"ops", 0).first, static_cast<uint32_t>(RCC_SUCCESS));
   ApiReply list = Get(editor, assetPath);
   ASSERT_EQ(list.status, 200);
   EXPECT_EQ(json_object_size(list.json.get()), 2u) << list.body;
   EXPECT_STREQ(json_string_value(json_object_get(list.json.get(), "note")), "spare");
   EXPECT_STREQ(json_string_value(json_object_get(list.json.get(), "owner")), "ops");

   ExpectRefused("DELETE", {
                               {"mandatory", assetPath + "/owner", "", 400, "Mandatory asset property cannot be deleted"},
                               {"not set", assetPath + "/ports", "", 404, ""},
                           });
   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(editor, "DELETE", assetPath + "/note").status, 204);
   EXPECT_EQ(asset->getProperty(L"note"), nullptr);
   std::wstring deletedText = L"Asset property \"note\" of object rack asset [" + std::to_wstring(asset->getId()) + L"] deleted";
   EXPECT_EQ(Opening(OnlyRecordSince(mark).message, deletedText), deletedText);
   ClearAssetAttributes();
}

TEST_F(ObjectAttributesTest, ResponsibleUsersAreSetByEditorsOrManagersWithShortTags)
{
   ApiUser manager = NewUser();
   object->setUserAccess(manager.id, OBJECT_ACCESS_EDIT_RESP_USERS);
   ApiUser duty = NewUser();
   std::string dutyPath = Path("/responsible-users/") + std::to_string(duty.id);

   ExpectRefused("PUT", {
                            {"unknown user", Path("/responsible-users/4000000000"), "", 400, "User or group 4000000000 not found"},
                            {"tag of 32 characters", dutyPath, R"({"tag":")" + std::string(32, 't') + R"("})", 400,
                             "Responsible user tag is too long"},
                            {"tag not a text", dutyPath, R"({"tag":5})", 400, "Field \"tag\" must be a string"},
                            {"body not an object", dutyPath, "[]", 400, "Request body must be a JSON object"},
                        });

   int32_t mark = GetLastAuditRecordId();
   ApiReply untagged = Request(manager, "PUT", dutyPath);
   ASSERT_EQ(untagged.status, 200) << untagged.body;
   EXPECT_EQ(JsonText(untagged.json.get()), R"({"userId":)" + std::to_string(duty.id) + R"(,"tag":""})");
   std::string tag31(31, 't');
   ApiReply tagged = Request(editor, "PUT", dutyPath, R"({"tag":")" + tag31 + R"("})");
   ASSERT_EQ(tagged.status, 200) << tagged.body;
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u);
   EXPECT_EQ(rows[0].userId, manager.id);
   wchar_t dutyName[64];
   ResolveUserId(duty.id, dutyName, false);
   EXPECT_EQ(rows[1].message, L"Responsible user " + std::wstring(dutyName) + L" [" + std::to_wstring(duty.id) + L"] tag set to \"" +
                                  std::wstring(tag31.begin(), tag31.end()) + L"\" on object " + ObjectText());

   ApiReply list = Get(reader, Path("/responsible-users"));
   ASSERT_EQ(list.status, 200);
   EXPECT_EQ(JsonText(list.json.get()), R"([{"userId":)" + std::to_string(duty.id) + R"(,"tag":")" + tag31 + R"("}])");
   EXPECT_EQ(Request(reader, "PUT", dutyPath).status, 403);

   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(manager, "DELETE", dutyPath).status, 204);
   EXPECT_EQ(Request(manager, "DELETE", dutyPath).status, 204);
   EXPECT_EQ(Request(manager, "DELETE", Path("/responsible-users/0")).status, 400);
   EXPECT_EQ(OnlyRecordSince(mark).message, L"Responsible user [" + std::to_wstring(duty.id) + L"] removed from object " + ObjectText());
   std::unique_ptr<StructArray<ResponsibleUser>> left(object->getResponsibleUsers());
   EXPECT_TRUE(left->isEmpty());
}

TEST_F(ObjectAttributesTest, DashboardAndTrustedObjectListsAreReplacedWhole)
{
   auto board = Insert(std::make_shared<Dashboard>(L"attribute board"));
   auto peer = Insert(std::make_shared<Container>(L"trusted peer"));
   std::string own = std::to_string(object->getId());
   ExpectRefused("PUT", {
                            {"no body", Path("/dashboards"), "", 400, "Request body must be a JSON array"},
                            {"an object", Path("/dashboards"), "{}", 400, "Request body must be a JSON array of object identifiers"},
                            {"a text element", Path("/dashboards"), R"([1,"2"])", 400, "Object identifier list must contain only integers"},
                            {"itself", Path("/trusted-objects"), "[" + std::to_string(peer->getId()) + "," + own + "]", 400,
                             "Cannot trust object itself"},
                            {"unknown object", Path("/trusted-objects"), "[4000000000]", 400, "Trusted object 4000000000 not found"},
                            // Cut to 32 bits these would name the peer.
                            {"beyond 32 bits", Path("/trusted-objects"), "[" + std::to_string(peer->getId() + 0x100000000LL) + "]", 400,
                             "Object identifier out of range"},
                            {"negative", Path("/dashboards"), "[" + std::to_string(static_cast<int64_t>(board->getId()) - 0x100000000LL) + "]",
                             400, "Object identifier out of range"},
                        });

   int32_t mark = GetLastAuditRecordId();
   ApiReply dashboards = Request(editor, "PUT", Path("/dashboards"), "[" + std::to_string(board->getId()) + ",2000000001]");
   ASSERT_EQ(dashboards.status, 200) << dashboards.body;
   EXPECT_EQ(JsonText(json_object_get(dashboards.json.get(), "dashboards")), "[" + std::to_string(board->getId()) + ",2000000001]")
       << "stored without lookup";
   EXPECT_EQ(json_object_get(json_object_get(dashboards.json.get(), "effectiveRights"), "modify"), json_true());
   ApiReply trusted = Request(editor, "PUT", Path("/trusted-objects"), "[" + std::to_string(peer->getId()) + "]");
   ASSERT_EQ(trusted.status, 200) << trusted.body;
   EXPECT_EQ(JsonText(json_object_get(trusted.json.get(), "trustedObjects")), "[" + std::to_string(peer->getId()) + "]");
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u);
   std::wstring dashboardsText = L"Associated dashboards of object " + ObjectText() + L" changed";
   std::wstring trustedText = L"Trusted objects of object " + ObjectText() + L" changed";
   EXPECT_EQ(Opening(rows[0].message, dashboardsText), dashboardsText);
   EXPECT_EQ(Opening(rows[1].message, trustedText), trustedText);
   EXPECT_EQ(AuditedMember(rows[1].oldValue, "trustedObjects"), "[]");
   EXPECT_EQ(AuditedMember(rows[1].newValue, "trustedObjects"), "[" + std::to_string(peer->getId()) + "]");

   ApiReply cleared = Request(editor, "PUT", Path("/trusted-objects"), "[]");
   ASSERT_EQ(cleared.status, 200);
   EXPECT_EQ(JsonText(json_object_get(cleared.json.get(), "trustedObjects")), "[]");
}

TEST_F(ObjectAttributesTest, UrlsOfUpTo2000BytesAreAddedChangedAndRemoved)
{
   std::string longest = "https://example.org/" + std::string(2000 - 20, 'u');
   ExpectRefused(
       "POST", {
                   {"2001 bytes", Path("/urls"), R"({"url":")" + longest + R"(x"})", 400, "Field \"url\" is too long"},
                   {"no url", Path("/urls"), R"({"description":"d"})", 400, "Field \"url\" is required and must be a string"},
                   {"empty url", Path("/urls"), R"({"url":""})", 400, "Field \"url\" cannot be empty"},
                   {"description a number", Path("/urls"), R"({"url":"u","description":1})", 400, "Field \"description\" must be a string"},
                   {"long description", Path("/urls"), R"({"url":"u","description":")" + std::string(2001, 'd') + R"("})", 400,
                    "Field \"description\" is too long"},
                   {"no object", Path("/urls"), "[]", 400, "Request body must be a JSON object"},
               });

   int32_t mark = GetLastAuditRecordId();
   ApiReply created = Post(editor, Path("/urls"), R"({"url":")" + longest + R"(","description":null})");
   ASSERT_EQ(created.status, 201) << created.body;
   auto urlId = static_cast<uint32_t>(json_integer_value(json_object_get(created.json.get(), "id")));
   EXPECT_NE(created.headers.find("Location: /v1/objects/" + std::to_string(object->getId()) + "/urls/" + std::to_string(urlId)),
             std::string::npos)
       << created.headers;
   EXPECT_STREQ(json_string_value(json_object_get(created.json.get(), "description")), "");
   ApiReply list = Get(reader, Path("/urls"));
   ASSERT_EQ(list.status, 200);
   EXPECT_EQ(json_string_length(json_object_get(json_array_get(list.json.get(), 0), "url")), 2000u) << "kept whole";

   std::string urlPath = Path("/urls/") + std::to_string(urlId);
   ApiReply changed = Request(editor, "PUT", urlPath, R"({"url":"https://example.org/new","description":"wiki"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(JsonText(changed.json.get()),
             R"({"id":)" + std::to_string(urlId) + R"(,"url":"https://example.org/new","description":"wiki"})");
   EXPECT_EQ(Request(editor, "PUT", Path("/urls/999"), R"({"url":"u"})").status, 404);
   EXPECT_EQ(Request(editor, "PUT", Path("/urls/0"), R"({"url":"u"})").status, 400);
   EXPECT_EQ(Request(editor, "DELETE", urlPath).status, 204);
   EXPECT_EQ(Request(editor, "DELETE", urlPath).status, 404);

   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 3u);
   std::wstring id = std::to_wstring(urlId);
   EXPECT_EQ(rows[0].message.substr(0, id.size() + 8), L"URL [" + id + L"] \"");
   EXPECT_EQ(rows[1].message, L"URL [" + id + L"] of object " + ObjectText() + L" changed to \"https://example.org/new\"");
   EXPECT_EQ(rows[2].message, L"URL [" + id + L"] removed from object " + ObjectText());
   EXPECT_EQ(Request(reader, "POST", Path("/urls"), R"({"url":"u"})").status, 403);
}
