// Web service definitions, trap mappings and SSH keys through the web API,
// each registry driven through its whole life with the right and without,
// the compiled MIB tree walked from its root, and the traffic connector
// list. Secrets are checked at the registry itself: the password a request
// sent is stored but never answered, and no private key leaves the server.
#include "event-server-fixture.h"
#include "mib-test-folder.h"

#include <ovcore-comm-snmp.h>
#include <ovcore-comm-ssh-keys.h>
#include <ovcore-dc-services-websvc.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-security-system-rights.h>
#include <ovsnmp-mib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Test fixture on top of the event server's that adds only two stateless helpers. Id takes the
// identifier out of a creation's answer and Path turns it into the item's route, so no test has to
// assume which number the server hands out.
class DeviceAccessTest : public EventServerTest
{
 protected:
   // Number returns a wider type than the registries' identifiers use, hence the narrowing to 32
   // bits.
   static uint32_t Id(const ApiReply &reply) { return static_cast<uint32_t>(Number(reply.json.get(), "id")); }
   // The base comes without a trailing slash: "/v1/ssh-keys" and 5 give "/v1/ssh-keys/5".
   static std::string Path(const char *base, uint32_t id) { return std::string(base) + "/" + std::to_string(id); }
};

// The password column of the definition's row as stored.
std::wstring StoredPassword(uint32_t id)
{
   // This marker stays in place when the statement cannot be prepared, the query fails or the row
   // is not there, so a caller can tell a missing row from a password stored as empty text.
   std::wstring password = L"<no row>";
   // The connection is borrowed from the pool and given back at the end. There is no early return
   // in between, and one added later would have to release it too.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT password FROM websvc_definitions WHERE id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
      db_result_t *result = DBSelectPrepared(statement);
      // The null check comes first because a failed query gives no result to count rows in.
      // Exactly one row is asked for, as id is expected to name a single definition.
      if ((result != nullptr) && (DBGetNumRows(result) == 1))
         password = DBGetFieldAsString(result, 0, 0).cstr();
      if (result != nullptr)
         DBFreeResult(result);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return password;
}

// The private key ssh-keygen writes into the scratch folder, with the
// passphrase given ("" for none), as a JSON string.
std::string GeneratedPrivateKey(const TempFolder &folder, const char *passphrase)
{
   // The two kinds of key get different file names, so one open and one locked key can share a
   // folder. A second key of the same kind in that folder would meet the existing file, and
   // ssh-keygen asks before overwriting one.
   std::string file = folder.file(*passphrase ? "locked" : "open");
   // -N sets the passphrase on the command line, so ssh-keygen does not stop to prompt, not even
   // for an empty one. The passphrase stands between single quotes and the file name stands bare,
   // so neither may hold characters the shell would interpret there.
   std::string command = "ssh-keygen -q -t ed25519 -N '" + std::string(passphrase) + "' -f " + file + " >/dev/null 2>&1";
   // This has to be EXPECT, since the ASSERT macros return without a value and cannot be used in a
   // function that returns a string. If ssh-keygen fails, the test is marked failed here and goes
   // on with whatever the file holds.
   EXPECT_EQ(system(command.c_str()), 0);
   std::ifstream in(file);
   std::stringstream text;
   text << in.rdbuf();
   // Dumping the key as a JSON value escapes its line breaks and adds the surrounding quotes, so
   // callers paste the result straight after "privateKey": without quotes of their own.
   // JSON_ENCODE_ANY is needed because jansson otherwise dumps only objects and arrays.
   json_t *value = json_string(text.str().c_str());
   char *dumped = json_dumps(value, JSON_ENCODE_ANY);
   std::string result = dumped;
   // json_dumps allocates its text for the caller. It has been copied into result by now, so both
   // it and the JSON value can go.
   free(dumped);
   json_decref(value);
   return result;
}

// iso.org.dod.internet with two objects under private.enterprises.57005:
// a described read-only table index and a bare node.
void LoadSmallMibTree(const MibTestFolder &folder)
{
   // The root itself has no name or number and stands above iso. The tree built here ends with
   // this function; what the requests walk is what LoadMIBTree takes up after the tree has been
   // saved to the folder's file.
   auto root = std::make_unique<SNMP_MIBObject>();
   SNMP_MIBObject *parent = root.get();
   const wchar_t *names[] = {L"iso", L"org", L"dod", L"internet", L"private", L"enterprises", L"testCompany"};
   // Numbers and names pair up by position and give the path 1.3.6.1.4.1.57005. The loop's bound
   // of 7 has to follow the length of both arrays.
   const uint32_t ids[] = {1, 3, 6, 1, 4, 1, 57005};
   for (size_t i = 0; i < 7; i++)
   {
      auto *child = new SNMP_MIBObject(ids[i], names[i]);
      parent->addChild(child);
      // Moving parent down makes a chain out of the seven nodes. After the last pass it stands on
      // testCompany, which is where the two objects below are attached.
      parent = child;
   }
   // Number 2 is added before number 1, so the order of insertion differs from the numeric one.
   // The walk test depends on this when it expects the child ending in .2 to come first.
   parent->addChild(new SNMP_MIBObject(2, L"testIndex", MIB_TYPE_INTEGER32, MIB_STATUS_CURRENT, MIB_ACCESS_READONLY, L"Row number",
                                       L"InterfaceIndex", L"d", L"testIndex", L"one(1) two(2)"));
   // Only number and name are given here, which makes this the node whose status and description
   // the walk test expects to be null.
   parent->addChild(new SNMP_MIBObject(1, L"testGroup"));
   // A failed ASSERT leaves this function but not the test that called it; the test then carries
   // on with its requests and fails on their answers as well.
   ASSERT_EQ(SnmpSaveMIBTree(folder.treeFile().c_str(), root.get(), 0), SNMP_ERR_SUCCESS);
   ASSERT_TRUE(LoadMIBTree());
}
} // namespace

TEST_F(DeviceAccessTest, WebServiceDefinitionsLiveThroughTheirRoutesWithTheirPasswordNeverAnswered)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS);
   // This user does hold a system right, just not the one these routes ask for, so the 403 answers
   // below show that the particular right is checked.
   ApiUser other = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   // The trail is opened before the first change, because the rows counted at the end start with
   // the creation.
   AuditTrail trail;
   ApiReply created = Post(admin, "/v1/web-service-definitions",
                           R"({"name": "ws-weather", "url": "https://10.0.0.9/now", "login": "probe", "password": "s3cret",
                               "headers": {"Accept": "application/json"}})");
   ASSERT_EQ(created.status, 201) << created.body;
   uint32_t id = Id(created);
   std::string path = Path("/v1/web-service-definitions", id);
   EXPECT_EQ(created.body.find("s3cret"), std::string::npos);
   // The flag is how a client learns that a password exists, as the password itself is left out of
   // the answer.
   EXPECT_TRUE(json_is_true(json_object_get(created.json.get(), "passwordSet")));
   // Headers are sent as an object, {"Accept": "application/json"}, but answered as an array of
   // name and value pairs, so the first pair is taken by index.
   json_t *header = json_array_get(json_object_get(created.json.get(), "headers"), 0);
   EXPECT_EQ(Text(header, "name"), "Accept");
   EXPECT_EQ(Text(header, "value"), "application/json");
   // The definition in memory holds the password in clear text, while the database column checked
   // next must not contain it.
   EXPECT_EQ(FindWebServiceDefinition(id)->password, String(L"s3cret"));
   std::wstring stored = StoredPassword(id);
   // The search for the password alone would also succeed on an empty column or on the marker for
   // a missing row. The checks around it rule out both, so that something was stored and it is not
   // the plain password.
   EXPECT_FALSE(stored.empty());
   EXPECT_EQ(stored.find(L"s3cret"), std::wstring::npos);
   EXPECT_NE(stored, L"<no row>");

   // A replacement without a password keeps the stored one.
   ApiReply changed = Request(admin, "PUT", path, R"({"name": "ws-weather", "url": "https://10.0.0.9/later"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Text(changed.json.get(), "url"), "https://10.0.0.9/later");
   // Looked up in the registry, since the answer could tell at most that some password is set and
   // not that it is still the same one.
   EXPECT_EQ(FindWebServiceDefinition(id)->password, String(L"s3cret"));
   for (const ApiReply &read : {Get(admin, path), Get(admin, "/v1/web-service-definitions")})
   {
      EXPECT_EQ(read.status, 200);
      EXPECT_NE(read.body.find("ws-weather"), std::string::npos);
      EXPECT_EQ(read.body.find("s3cret"), std::string::npos);
      // The closing quote is part of the search, which keeps the permitted key "passwordSet" from
      // matching.
      EXPECT_EQ(read.body.find("\"password\""), std::string::npos);
   }

   // A second definition is needed to try a rename onto a name that another definition already
   // has; giving "ws-weather" its own name again would be no conflict, as the replacement above
   // shows.
   ApiReply second = Post(admin, "/v1/web-service-definitions", R"({"name": "ws-second", "url": "http://10.0.0.8/"})");
   ASSERT_EQ(second.status, 201);
   std::string secondPath = Path("/v1/web-service-definitions", Id(second));
   // A row names the user, method, path, body, expected status and reason. "WS-WEATHER" collides
   // with "ws-weather", so names are compared without regard to case. Identifier 0 is refused as
   // invalid with 400, whereas 999999 is a valid number that finds nothing and gives 404.
   ExpectAnswers({
       {&other, "GET", "/v1/web-service-definitions", "", 403, ""},
       {&other, "POST", "/v1/web-service-definitions", R"({"name": "x", "url": "http://x/"})", 403, ""},
       {&other, "GET", path, "", 403, ""},
       {&other, "PUT", path, R"({"name": "x", "url": "http://x/"})", 403, ""},
       {&other, "DELETE", path, "", 403, ""},
       {&admin, "POST", "/v1/web-service-definitions", R"({"name": "WS-WEATHER", "url": "http://x/"})", 409,
        "Web service definition with this name already exists"},
       {&admin, "PUT", secondPath, R"({"name": "ws-weather", "url": "http://x/"})", 409,
        "Web service definition with this name already exists"},
       {&admin, "POST", "/v1/web-service-definitions", R"({"name": "", "url": "http://x/"})", 400, "Missing or invalid name field"},
       {&admin, "POST", "/v1/web-service-definitions", R"({"name": "ws-third", "url": 5})", 400, "Missing or invalid url field"},
       {&admin, "POST", "/v1/web-service-definitions", "", 400, ""},
       {&admin, "GET", "/v1/web-service-definitions/0", "", 400, ""},
       {&admin, "GET", "/v1/web-service-definitions/999999", "", 404, ""},
       {&admin, "PUT", "/v1/web-service-definitions/999999", R"({"name": "x"})", 404, ""},
       {&admin, "DELETE", "/v1/web-service-definitions/999999", "", 404, ""},
   });

   EXPECT_EQ(Request(admin, "DELETE", path).status, 204);
   EXPECT_EQ(Get(admin, path).status, 404);
   // The registry is asked as well as the route, so the definition is known to be gone from memory
   // and not just hidden from the web API.
   EXPECT_EQ(FindWebServiceDefinition(id), nullptr);
   std::vector<AuditRow> rows = trail.rows();
   // The four rows are the creation, the replacement, the second creation and the deletion. The
   // refusals in the table add none here, not even the 403 ones. Row 2 belongs to "ws-second" and
   // is not looked at further.
   ASSERT_EQ(rows.size(), 4u);
   EXPECT_EQ(rows[0].message, L"Web service definition \"ws-weather\" [" + std::to_wstring(id) + L"] created");
   EXPECT_EQ(rows[1].message, L"Web service definition \"ws-weather\" [" + std::to_wstring(id) + L"] updated");
   // Unlike the messages for creation and update, the one for deletion carries the identifier
   // without the name.
   EXPECT_EQ(rows[3].message, L"Web service definition [" + std::to_wstring(id) + L"] deleted");
}

TEST_F(DeviceAccessTest, TrapMappingsAreCheckedChangedAndAuditedWithTheirValues)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_CONFIGURE_TRAPS);
   ApiUser other = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   // The longest event tag the server takes; the table further down tries one letter more.
   std::string tag63(63, 'x');
   AuditTrail trail;
   // The raw string is interrupted to splice in the tag. The two parameters show both ways to map
   // one: by OID, where position 0 is fine, or by a positive position without an OID.
   ApiReply created = Post(admin, "/v1/snmp-trap-mappings",
                           R"({"oid": ".1.3.6.1.4.1.57005.0.1", "description": null, "eventTag": ")" + tag63 +
                               R"(", "parameters": [{"oid": ".1.3.6.1.4.1.57005.1", "position": 0}, {"position": 2}]})");
   ASSERT_EQ(created.status, 201) << created.body;
   uint32_t id = Id(created);
   std::string path = Path("/v1/snmp-trap-mappings", id);

   // The body names the description alone. What it leaves out stays as it was, which the count of
   // two parameters in the read below confirms.
   ApiReply changed = Request(admin, "PUT", path, R"({"description": "link lost"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Text(changed.json.get(), "description"), "link lost");
   ApiReply read = Get(admin, path);
   EXPECT_EQ(read.status, 200);
   EXPECT_EQ(Text(read.json.get(), "description"), "link lost");
   EXPECT_EQ(json_array_size(json_object_get(read.json.get(), "parameters")), 2u);
   EXPECT_NE(Get(admin, "/v1/snmp-trap-mappings").body.find("link lost"), std::string::npos);

   std::string tag64(64, 'x');
   // Lengths count UTF-16 units: 63 two-byte letters fit, 32 characters
   // beyond the basic plane take 64 units and do not.
   std::string letters63, faces32;
   // This letter takes two bytes in UTF-8 but one UTF-16 unit, so the tag is 126 bytes long and
   // still within 63. A limit counted in bytes would refuse it.
   for (int i = 0; i < 63; i++)
      letters63 += "\u00e9";
   // Each of these characters is a surrogate pair in UTF-16, so 32 of them make 64 units, one too
   // many. A limit counted in characters would let them through.
   for (int i = 0; i < 32; i++)
      faces32 += "\U0001F600";
   // The first row succeeds and leaves a second mapping behind, which the count of audit rows
   // below includes. Note that null is accepted as a description in the creation above but not as
   // an eventCode here, and that position 0 is refused once there is no OID beside it.
   ExpectAnswers({
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6.1.7", "eventTag": ")" + letters63 + "\"}", 201, ""},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6.1.7", "eventTag": ")" + faces32 + "\"}", 400,
        "Field \"eventTag\" is too long (maximum length is 63 characters)"},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6.1.6", "eventTag": ")" + tag64 + "\"}", 400,
        "Field \"eventTag\" is too long (maximum length is 63 characters)"},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"description": "no oid"})", 400, "Field \"oid\" is required and must be a string"},
       {&admin, "POST", "/v1/snmp-trap-mappings", "[1]", 400, "Request body must be a JSON object"},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6", "eventCode": null})", 400, "Field \"eventCode\" must be an integer"},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6", "description": 5})", 400, "Field \"description\" must be a string"},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6", "parameters": {}})", 400, "Field \"parameters\" must be an array"},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6", "parameters": [3]})", 400, "Parameter mapping must be a JSON object"},
       {&admin, "PUT", path, R"({"parameters": [{"position": 0}]})", 400, "Parameter mapping must have either \"oid\" or positive \"position\""},
       {&admin, "PUT", path, R"({"parameters": [{"oid": ".1.3", "flags": "1"}]})", 400, "Field \"flags\" must be an integer"},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6", "eventCode": 987654321})", 400, "Invalid event code"},
       {&admin, "POST", "/v1/snmp-trap-mappings", R"({"oid": ""})", 400, "Invalid trap OID or parameter OID"},
       {&admin, "GET", "/v1/snmp-trap-mappings/0", "", 400, ""},
       {&admin, "GET", "/v1/snmp-trap-mappings/999999", "", 404, ""},
       {&admin, "PUT", "/v1/snmp-trap-mappings/999999", "{}", 404, ""},
       {&admin, "DELETE", "/v1/snmp-trap-mappings/999999", "", 404, ""},
       {&other, "GET", "/v1/snmp-trap-mappings", "", 403, ""},
       {&other, "GET", path, "", 403, ""},
   });
   // Two of the refused requests were replacements of this very mapping, so it is read again to
   // see that they left nothing half changed.
   EXPECT_EQ(Text(Get(admin, path).json.get(), "description"), "link lost");

   std::vector<AuditRow> rows = trail.rows();
   // The rows are the creation, the new description and the mapping with the 63 accented letters.
   // Requests refused with 400 or 404 and the two refused reads add none.
   ASSERT_EQ(rows.size(), 3u);
   EXPECT_EQ(rows[0].message, L"Trap mapping [" + std::to_wstring(id) + L"] created");
   EXPECT_TRUE(rows[0].oldValue.empty());
   EXPECT_NE(rows[0].newValue.find(L".1.3.6.1.4.1.57005.0.1"), std::wstring::npos);
   // The description was null before the change, so there is no old text to look for and the key
   // alone is searched in the old value.
   EXPECT_NE(rows[1].oldValue.find(L"\"description\""), std::wstring::npos);
   EXPECT_NE(rows[1].newValue.find(L"link lost"), std::wstring::npos);

   // Each refused change is audited as refused, and changes nothing.
   AuditTrail refusals;
   // The trail opened just above starts a new count, so the three rows expected from it are those
   // of these requests.
   ExpectAnswers({
       {&other, "POST", "/v1/snmp-trap-mappings", R"({"oid": ".1.3.6"})", 403, ""},
       {&other, "PUT", path, R"({"description": "x"})", 403, ""},
       {&other, "DELETE", path, "", 403, ""},
   });
   std::vector<AuditRow> refused = refusals.rows();
   ASSERT_EQ(refused.size(), 3u);
   for (const AuditRow &row : refused)
   {
      EXPECT_FALSE(row.success);
      EXPECT_EQ(row.message, L"Access denied on trap configuration update");
   }

   AuditTrail deletion;
   EXPECT_EQ(Request(admin, "DELETE", path).status, 204);
   EXPECT_EQ(Get(admin, path).status, 404);
   std::vector<AuditRow> deleted = deletion.rows();
   ASSERT_EQ(deleted.size(), 1u);
   EXPECT_NE(deleted[0].oldValue.find(L"link lost"), std::wstring::npos);
   // Once a mapping is deleted there is no new value. Both an empty column and a JSON null are
   // accepted as a way to say so.
   EXPECT_TRUE(deleted[0].newValue.empty() || deleted[0].newValue == L"null");
}

TEST_F(DeviceAccessTest, SshKeysAreGeneratedImportedRenamedAndDeletedWithoutShowingPrivateKeys)
{
   // Both generated keys, the open and the locked one, are written here, so the folder has to last
   // until the table of refusals has been built.
   TempFolder scratch{"ovsshkeys"};
   ApiUser admin = NewUser(SYSTEM_ACCESS_SSH_KEY_CONFIGURATION);
   // This user is given no system right at all, which makes the successful reads below proof that
   // reading needs none.
   ApiUser reader = NewUser();
   AuditTrail trail;

   // Without a privateKey in the body the server makes a key pair itself.
   ApiReply generated = Post(admin, "/v1/ssh-keys", R"({"name": "made-here"})");
   ASSERT_EQ(generated.status, 201) << generated.body;
   uint32_t generatedId = Id(generated);
   // rfind with position 0 looks at the start of the text only, so a result of 0 means "begins
   // with". The generated key is RSA and the imported one Ed25519, so the prefix also tells which
   // of the two an answer carries.
   EXPECT_EQ(Text(generated.json.get(), "publicKey").rfind("ssh-rsa ", 0), 0u) << generated.body;
   ApiReply imported = Post(admin, "/v1/ssh-keys", R"({"name": "brought", "privateKey": )" + GeneratedPrivateKey(scratch, "") + "}");
   ASSERT_EQ(imported.status, 201) << imported.body;
   uint32_t importedId = Id(imported);
   EXPECT_EQ(Text(imported.json.get(), "publicKey").rfind("ssh-ed25519 ", 0), 0u) << imported.body;

   ApiReply renamed = Request(admin, "PUT", Path("/v1/ssh-keys", importedId), R"({"name": "brought-renamed"})");
   ASSERT_EQ(renamed.status, 200) << renamed.body;
   EXPECT_EQ(Text(renamed.json.get(), "name"), "brought-renamed");
   // Renaming sends no key, so the public key must come back exactly as it was after the import.
   EXPECT_EQ(Text(renamed.json.get(), "publicKey"), Text(imported.json.get(), "publicKey"));

   // Anyone reads names and public keys; nothing ever shows a private key.
   ApiReply details = Get(reader, Path("/v1/ssh-keys", generatedId));
   EXPECT_EQ(details.status, 200);
   EXPECT_EQ(Text(details.json.get(), "name"), "made-here");
   ApiReply bare = Get(reader, "/v1/ssh-keys");
   // The list leaves public keys out unless asked for them; the same request without the parameter
   // must not contain the generated key's type.
   ApiReply full = Get(reader, "/v1/ssh-keys?includePublicKey=yes");
   EXPECT_EQ(bare.status, 200);
   EXPECT_EQ(bare.body.find("ssh-rsa"), std::string::npos);
   EXPECT_NE(full.body.find(Text(generated.json.get(), "publicKey")), std::string::npos);
   // Pointers are listed so that the replies are searched in place and not copied. The text looked
   // for is part of the opening line of an OpenSSH private key file.
   for (const ApiReply *reply : {&generated, &imported, &renamed, &details, &bare, &full})
      EXPECT_EQ(reply->body.find("PRIVATE KEY"), std::string::npos) << reply->body;

   std::string generatedPath = Path("/v1/ssh-keys", generatedId);
   // A name made of spaces counts as none. Where both the name is missing and the key is nonsense,
   // the answer complains about the name, so the name is checked first. The locked key differs
   // from the accepted one by its passphrase.
   ExpectAnswers({
       {&reader, "POST", "/v1/ssh-keys", R"({"name": "x"})", 403, ""},
       {&reader, "PUT", generatedPath, R"({"name": "x"})", 403, ""},
       {&reader, "DELETE", generatedPath, "", 403, ""},
       {&admin, "POST", "/v1/ssh-keys", R"({"name": "locked", "privateKey": )" + GeneratedPrivateKey(scratch, "guarded") + "}", 400,
        "Invalid private key. Expected an unencrypted OpenSSH private key (convert with ssh-keygen -p -N \"\" -f <file>)"},
       {&admin, "POST", "/v1/ssh-keys", R"({"name": "   "})", 400, "Invalid name"},
       {&admin, "POST", "/v1/ssh-keys", R"({"privateKey": "x"})", 400, "Invalid name"},
       {&admin, "PUT", generatedPath, R"({"privateKey": "x"})", 400, "Invalid name"},
       {&admin, "POST", "/v1/ssh-keys", "[]", 400, ""},
       {&admin, "PUT", "/v1/ssh-keys/999999", R"({"name": "x"})", 404, ""},
       {&admin, "DELETE", "/v1/ssh-keys/999999", "", 404, ""},
       {&reader, "GET", "/v1/ssh-keys/999999", "", 404, ""},
       {&reader, "GET", "/v1/ssh-keys/0", "", 400, ""},
   });

   // A key a node uses is kept until forced away, and then the node loses it.
   auto node = std::make_shared<Node>(L"ssh-user-node", InetAddress::parse("10.79.0.1"), 0);
   node->setSshKeyId(generatedId);
   NetObjInsert(node, true, false);
   ApiReply inUse = Request(admin, "DELETE", generatedPath);
   EXPECT_EQ(inUse.status, 409);
   EXPECT_EQ(Reason(inUse), "SSH key is in use");
   json_t *nodes = json_object_get(inUse.json.get(), "nodesInUse");
   // The size is asserted before the first element is read, and the conflict must name the node
   // that holds the key, so that a client can tell what forcing would affect.
   ASSERT_EQ(json_array_size(nodes), 1u);
   EXPECT_EQ(json_integer_value(json_array_get(nodes, 0)), node->getId());
   // The refused deletion must leave the key in place.
   EXPECT_EQ(Get(reader, generatedPath).status, 200);
   EXPECT_EQ(Request(admin, "DELETE", generatedPath + "?force=yes").status, 204);
   EXPECT_EQ(Get(reader, generatedPath).status, 404);
   // Zero stands for no key. The shared pointer kept by the test allows the node itself to be
   // asked after the forced deletion.
   EXPECT_EQ(node->getSshKeyId(), 0u);
   EXPECT_EQ(Request(admin, "DELETE", Path("/v1/ssh-keys", importedId)).status, 204);

   std::vector<std::wstring> messages;
   // The messages are collected so that one comparison covers their number, order and text. The
   // five are two creations, the rename and two deletions; the deletion refused with 409 and the
   // other refusals must not appear.
   for (const AuditRow &row : trail.rows())
      messages.push_back(row.message);
   EXPECT_EQ(messages, (std::vector<std::wstring>{L"SSH key [" + std::to_wstring(generatedId) + L"] created",
                                                  L"SSH key [" + std::to_wstring(importedId) + L"] created",
                                                  L"SSH key [" + std::to_wstring(importedId) + L"] updated",
                                                  L"SSH key [" + std::to_wstring(generatedId) + L"] deleted",
                                                  L"SSH key [" + std::to_wstring(importedId) + L"] deleted"}));
}

TEST_F(DeviceAccessTest, MibTreeIsWalkedByOidFromItsRoot)
{
   ApiUser user = NewUser();
   MibTestFolder folder;
   // This has to run before the tree is loaded, as it expects the answer the server gives while it
   // has none.
   ExpectAnswers({{&user, "GET", "/v1/snmp-mib", "", 503, "MIB tree not loaded"}});
   LoadSmallMibTree(folder);

   ApiReply root = Get(user, "/v1/snmp-mib");
   ASSERT_EQ(root.status, 200) << root.body;
   // The root has an empty OID and a null parent. Its child iso, read next, has an empty string as
   // parent, so a client can tell "the parent is the root" from "there is no parent".
   EXPECT_EQ(Text(root.json.get(), "oid"), "");
   EXPECT_TRUE(json_is_null(json_object_get(root.json.get(), "parent")));
   json_t *top = json_array_get(json_object_get(root.json.get(), "children"), 0);
   EXPECT_EQ(Text(top, "oid"), "1");
   EXPECT_EQ(Text(top, "name"), "iso");
   // Children are listed one level deep, and this flag tells whether a further request for the
   // child would bring more.
   EXPECT_TRUE(json_is_true(json_object_get(top, "hasChildren")));

   ApiReply iso = Get(user, "/v1/snmp-mib/1");
   ASSERT_EQ(iso.status, 200);
   EXPECT_EQ(Text(iso.json.get(), "parent"), "");
   EXPECT_EQ(Text(json_array_get(json_object_get(iso.json.get(), "children"), 0), "oid"), "1.3");

   ApiReply internet = Get(user, "/v1/snmp-mib/1.3.6.1");
   ASSERT_EQ(internet.status, 200);
   EXPECT_EQ(Text(internet.json.get(), "name"), "internet");
   EXPECT_EQ(Text(internet.json.get(), "parent"), "1.3.6");

   // Children keep the tree's order; a described object gives its texts.
   ApiReply company = Get(user, "/v1/snmp-mib/1.3.6.1.4.1.57005");
   ASSERT_EQ(company.status, 200);
   json_t *children = json_object_get(company.json.get(), "children");
   ASSERT_EQ(json_array_size(children), 2u);
   EXPECT_EQ(Text(json_array_get(children, 0), "oid"), "1.3.6.1.4.1.57005.2");
   // The second child has number 1, which shows that the answer is not sorted by number.
   EXPECT_EQ(Number(json_array_get(children, 1), "subId"), 1);
   EXPECT_TRUE(json_is_false(json_object_get(json_array_get(children, 1), "hasChildren")));

   ApiReply index = Get(user, "/v1/snmp-mib/1.3.6.1.4.1.57005.2");
   ASSERT_EQ(index.status, 200);
   json_t *object = index.json.get();
   EXPECT_EQ(Text(object, "type"), "INTEGER32");
   // The type comes twice, as a name and as the numeric code that the library's constant stands
   // for.
   EXPECT_EQ(Number(object, "typeCode"), MIB_TYPE_INTEGER32);
   EXPECT_EQ(Text(object, "status"), "CURRENT");
   EXPECT_EQ(Text(object, "access"), "READONLY");
   EXPECT_EQ(Text(object, "description"), "Row number");
   EXPECT_EQ(Text(object, "textualConvention"), "InterfaceIndex");
   EXPECT_EQ(Text(object, "displayHint"), "d");
   EXPECT_EQ(Text(object, "index"), "testIndex");
   EXPECT_EQ(Text(object, "enumValues"), "one(1) two(2)");
   EXPECT_EQ(json_array_size(json_object_get(object, "children")), 0u);

   // A node without details has no type, status or access names.
   ApiReply group = Get(user, "/v1/snmp-mib/1.3.6.1.4.1.57005.1");
   ASSERT_EQ(group.status, 200);
   // jansson's json_is_null is false for a key that is not there, so the keys must be present with
   // a null value.
   EXPECT_TRUE(json_is_null(json_object_get(group.json.get(), "status")));
   EXPECT_TRUE(json_is_null(json_object_get(group.json.get(), "description")));

   // A well-formed OID that the tree does not contain gives 404. A name is not resolved to an
   // object, even a familiar one like "system", and gives 400.
   ExpectAnswers({
       {&user, "GET", "/v1/snmp-mib/1.3.6.1.99", "", 404, "MIB object not found"},
       {&user, "GET", "/v1/snmp-mib/system", "", 400, "Invalid OID"},
   });
}

TEST_F(DeviceAccessTest, TrafficConnectorsAreListedForAnyUser)
{
   // A user without system rights is enough. The list may be empty, so only its being an array is
   // checked.
   ApiReply reply = Get(NewUser(), "/v1/traffic-connectors");
   EXPECT_EQ(reply.status, 200);
   EXPECT_TRUE(json_is_array(reply.json.get())) << reply.body;
}
