// DCI summary tables from web clients: definitions created, read, changed
// and deleted by those who manage them, the column list as it is stored,
// access lists kept by a change that names none, the list each user sees,
// and tables run stored (through their filter script) and ad hoc over the
// nodes of a container with collected values.
#include "answer-table-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-user-directory.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>

#include <ovdb.h>

#include <algorithm>
#include <set>

namespace
{
// Manages DCI summary tables through the web API and runs them over nodes, comparing the answers
// with the database rows and audit records behind them. Tests make a definition with Create,
// address it with PathOf, and look at it both through the details request and straight in
// dci_summary_tables. SummaryQueryTest adds a container of three nodes with one collected value
// each, so that the rows of a query are known beforehand. Rights are tried on three levels: the
// system right to manage tables, a table's own access list, and read access to the container
// queried.
class SummaryTableApiTest : public AnswerTableTest
{
 protected:
   static std::string PathOf(uint32_t id, const std::string &tail = "") { return "/v1/dci-summary-tables/" + std::to_string(id) + tail; }

   // A failed creation is reported but does not stop the caller: without an "id" in the answer the
   // result is 0, which the API refuses as a table id.
   static uint32_t Create(const ApiUser &user, const std::string &body)
   {
      ApiReply reply = Post(user, "/v1/dci-summary-tables", body);
      EXPECT_EQ(reply.status, 201) << reply.body;
      return static_cast<uint32_t>(json_integer_value(json_object_get(reply.json.get(), "id")));
   }

   // The access list as the details give it.
   static std::vector<uint32_t> AccessList(const ApiUser &manager, uint32_t id)
   {
      // An absent "acl" gives the same empty vector as an empty one. Entries keep the order of the
      // answer.
      ApiReply details = Get(manager, PathOf(id));
      EXPECT_EQ(details.status, 200);
      std::vector<uint32_t> entries;
      size_t index;
      json_t *entry;
      json_array_foreach(json_object_get(details.json.get(), "acl"), index, entry)
         entries.push_back(static_cast<uint32_t>(json_integer_value(entry)));
      return entries;
   }

   // A column of dci_summary_tables for the table, "<none>" without a row.
   static std::string StoredColumn(uint32_t id, const wchar_t *column)
   {
      // A column name cannot be bound as a parameter, so it is put into the query text and must
      // come from a literal in the test. The id is bound.
      return FirstValue(std::wstring(L"SELECT ") + column + L" FROM dci_summary_tables WHERE id=?", id);
   }
   // The placeholder is bound to 0 so that FirstValue can be reused; stored tables have ids above
   // that. The count stays text, as it is merely compared with an earlier one.
   static std::string StoredTableCount() { return FirstValue(L"SELECT COUNT(*) FROM dci_summary_tables WHERE id>?", 0); }

 private:
   static std::string FirstValue(const std::wstring &query, uint32_t id)
   {
      // Borrowed from the server's pool. The function has a single way out, so the connection is
      // given back on failure too.
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_statement_t *statement = DBPrepare(hdb, query.c_str());
      std::string value = "<none>";
      if (statement != nullptr)
      {
         DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
         db_result_t *result = DBSelectPrepared(statement);
         // The text is copied into the string before the result that holds the field is freed.
         // Result, statement and connection are then let go in the reverse order of their making.
         if ((result != nullptr) && (DBGetNumRows(result) > 0))
            value = Narrow(DBGetFieldAsString(result, 0, 0).cstr());
         if (result != nullptr)
            DBFreeResult(result);
         DBFreeStatement(statement);
      }
      DBConnectionPoolReleaseConnection(hdb);
      return value;
   }
};

// A container of three nodes, each with a collected CPU figure and a role
// the filter script can read; users read the container or not at all.
class SummaryQueryTest : public SummaryTableApiTest
{
 protected:
   void SetUp() override
   {
      SummaryTableApiTest::SetUp();
      site = Insert(std::make_shared<Container>(L"summary site"));
      // The first element spells out the tuple type and the bare braces after it are converted to
      // it; without that the type of the list could not be deduced.
      for (auto [name, role, cpu] : {std::tuple<const wchar_t *, const wchar_t *, const wchar_t *>{L"alpha", L"web", L"42"},
                                     {L"beta", L"db", L"7"},
                                     {L"gamma", L"db", L"13"}})
      {
         auto node = Insert(std::make_shared<Node>(name, Address((L"10.66.0." + std::to_wstring(nodes.size() + 1)).c_str()), 0));
         // The link puts the node under the container, which is what lets a query on the container
         // find it and lets read access granted there reach it.
         ASSERT_TRUE(NetObj::linkObjects(site, node));
         node->setCustomAttribute(L"role", SharedString(role), 0, StateChange::SET);
         // The item's name is what the column definitions refer to as "dciName"; the two must
         // match or the query finds no value. With push as its origin the item waits for values
         // handed to it and is not polled.
         auto item = new DCItem(CreateUniqueId(IDG_ITEM), L"System.CPU.Usage", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT,
                                nullptr, DCI_RETENTION_DEFAULT, nullptr, node, L"CPU");
         ASSERT_TRUE(node->addDCObject(item, false, false));
         // Stores the value at once, so a query sent straight after set-up already has a last
         // value to show.
         ASSERT_TRUE(node->processNewDCValue(node->getDCObjectById(item->getId(), 0), Timestamp::now(), cpu, nullptr, true));
         nodes.push_back(node);
      }
   }

   // Each row's cells joined by "=", sorted.
   static std::vector<std::string> Rows(const ApiReply &reply)
   {
      // Turns a row such as ["beta","7"] into "beta=7". Sorting makes the comparison independent
      // of the order in which the server visits the nodes.
      std::vector<std::string> rows;
      size_t index;
      json_t *row;
      json_array_foreach(json_object_get(reply.json.get(), "rows"), index, row)
      {
         std::string text;
         size_t cellIndex;
         json_t *cell;
         json_array_foreach(row, cellIndex, cell)
            text += (text.empty() ? "" : "=") + std::string(json_string_value(cell));
         rows.push_back(text);
      }
      std::sort(rows.begin(), rows.end());
      return rows;
   }

   // The rest is pasted in before the closing brace, so it must bring its own leading comma: id 5
   // with ,"tableDefinition":[] gives {"objectId":5,"tableDefinition":[]}.
   std::string QueryBody(uint32_t objectId, const std::string &rest = "") const
   {
      return "{\"objectId\":" + std::to_string(objectId) + rest + "}";
   }

   std::shared_ptr<Container> site;
   // In the order alpha, beta, gamma. The first one also serves as an object that is no container.
   std::vector<std::shared_ptr<Node>> nodes;
};

// JSON text to be pasted in as the value of "columns", for stored and ad hoc definitions alike.
const char CPU_COLUMN[] = R"([{"name":"CPU","dciName":"System.CPU.Usage"}])";
} // namespace

TEST_F(SummaryTableApiTest, ADefinitionIsCreatedReadChangedAndDeletedWithItsAuditRecords)
{
   ApiUser manager = NewUser(SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS);
   int32_t mark = AuditMark();
   // Mixes forms on purpose: flags as hexadecimal text, a column with defaults, an array element
   // that is no object, and a column with flags and separator of its own.
   uint32_t id = Create(manager, R"({"title":"Load","menuPath":"Reports","nodeFilter":"return true;","flags":"0x1",
      "tableDciName":"Disks","columns":[{"name":"CPU","dciName":"System.CPU.Usage"},"no column",
      {"name":"Names","dciName":"Disk.Names","flags":2,"separator":","}]})");
   ASSERT_NE(id, 0u);
   // The column list is stored as one text: "^#^" parts the name, DCI name, flags and separator of
   // a column, and "^~^" parts the columns.
   EXPECT_EQ(StoredColumn(id, L"columns"), "CPU^#^System.CPU.Usage^#^0^#^;^~^Names^#^Disk.Names^#^2^#^,")
       << "a column without flags or separator gets 0 and \";\"; an element that is no object adds nothing";

   ApiReply details = Get(manager, PathOf(id));
   ASSERT_EQ(details.status, 200);
   json_t *table = details.json.get();
   EXPECT_EQ(Text(table, "title") + "|" + Text(table, "menuPath") + "|" + Text(table, "nodeFilter") + "|" + Text(table, "tableDciName"),
             "Load|Reports|return true;|Disks");
   // The text "0x1" from the request comes back as the number 1.
   EXPECT_EQ(json_integer_value(json_object_get(table, "flags")), 1);
   // Index 1 is the third element of the request, because the plain string between the two objects
   // was dropped.
   json_t *second = json_array_get(json_object_get(table, "columns"), 1);
   EXPECT_EQ(Text(second, "name") + "|" + Text(second, "dciName") + "|" + Text(second, "separator"), "Names|Disk.Names|,");
   EXPECT_EQ(AccessList(manager, id), std::vector<uint32_t>{GROUP_EVERYONE}) << "a table made without \"acl\" is everyone's";

   // Replaces the default list holding GROUP_EVERYONE by one user, so that the next change has a
   // list worth keeping.
   ASSERT_EQ(Put(manager, PathOf(id), "{\"title\":\"Load\",\"acl\":[" + std::to_string(manager.id) + "]}").status, 200);
   EXPECT_EQ(AccessList(manager, id), std::vector<uint32_t>{manager.id});
   // Leaves out "acl" but sends an empty "columns": the absent field keeps its value, while the
   // empty one clears what is stored.
   ApiReply kept = Put(manager, PathOf(id), R"({"title":"Load now","columns":[]})");
   ASSERT_EQ(kept.status, 200) << kept.body;
   EXPECT_TRUE(kept.body.empty());
   EXPECT_EQ(AccessList(manager, id), std::vector<uint32_t>{manager.id}) << "a change without \"acl\" keeps the list";
   EXPECT_EQ(StoredColumn(id, L"title") + "|" + StoredColumn(id, L"columns"), "Load now|");

   EXPECT_EQ(Delete(manager, PathOf(id)).status, 204);
   ApiReply gone = Get(manager, PathOf(id));
   EXPECT_EQ(gone.status, 404);
   EXPECT_TRUE(gone.body.empty());
   EXPECT_EQ(Put(manager, PathOf(id), R"({"title":"Back"})").status, 404) << "a change does not bring a deleted table back";
   EXPECT_EQ(StoredColumn(id, L"title"), "<none>");
   EXPECT_EQ(Delete(manager, PathOf(id)).status, 204) << "deleting what is not there succeeds";

   std::vector<std::wstring> messages;
   // The rows are compared as a whole and in order, so an extra record from a read or from the PUT
   // answered with 404 would fail the test.
   for (const AuditRow &row : AuditSince(mark))
   {
      EXPECT_EQ(row.subsystem + L"|" + std::to_wstring(row.success) + L"|" + std::to_wstring(row.objectId), L"SYSCFG|1|0");
      EXPECT_EQ(row.userId, manager.id);
      messages.push_back(row.message);
   }
   std::wstring prefix = L"DCI summary table " + std::to_wstring(id);
   // Five rows for five successful changes: the second deletion is recorded although the table was
   // already gone.
   EXPECT_EQ(messages, (std::vector<std::wstring>{prefix + L" created", prefix + L" updated", prefix + L" updated", prefix + L" deleted",
                                                  prefix + L" deleted"}));
}

TEST_F(SummaryTableApiTest, RefusedRequestsChangeNothing)
{
   ApiUser manager = NewUser(SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS);
   // Holds a system right, but not the one for managing summary tables, so the well-formed
   // requests below fail on the right alone.
   ApiUser other = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   uint32_t id = Create(manager, R"({"title":"Kept"})");
   std::string path = PathOf(id);
   // Reserved marks are tried in a name, a DCI name and a separator. Stored as it is, the name
   // "A^#^B" would read back as the name A with the DCI name B and push the remaining fields
   // along. The case with a null title also carries an empty "acl", which must not be applied
   // before the title is refused.
   const AnswerCase cases[] = {
      {other, "GET", path, "", 403, ""},
      {other, "POST", "/v1/dci-summary-tables", R"({"title":"New"})", 403, ""},
      {other, "PUT", path, R"({"title":"Changed"})", 403, ""},
      {other, "DELETE", path, "", 403, ""},
      {manager, "GET", PathOf(0), "", 400, "Invalid summary table ID"},
      {manager, "PUT", "/v1/dci-summary-tables/x1", R"({"title":"Changed"})", 400, "Invalid summary table ID"},
      {manager, "DELETE", PathOf(0), "", 400, "Invalid summary table ID"},
      {manager, "POST", "/v1/dci-summary-tables", "", 400, ""},
      {manager, "POST", "/v1/dci-summary-tables", R"({"menuPath":"Reports"})", 400, "Missing or invalid title field"},
      {manager, "POST", "/v1/dci-summary-tables", R"({"title":5})", 400, "Missing or invalid title field"},
      {manager, "PUT", path, "", 400, ""},
      {manager, "PUT", path, R"({"title":null,"acl":[]})", 400, "Missing or invalid title field"},
      {manager, "POST", "/v1/dci-summary-tables", R"({"title":"New","columns":[{"name":"A^#^B","dciName":"X"}]})", 400,
       "Invalid column definition"},
      {manager, "PUT", path, R"({"title":"Changed","columns":[{"name":"A","dciName":"X^~^Y"}]})", 400, "Invalid column definition"},
      {manager, "PUT", path, R"({"title":"Changed","columns":[{"name":"A","dciName":"X","separator":"^~^"}]})", 400,
       "Invalid column definition"},
   };
   // Taken after Create, whose own "created" row would otherwise break the check that nothing was
   // recorded.
   int32_t mark = AuditMark();
   ExpectAnswers(cases);
   EXPECT_EQ(StoredColumn(id, L"title"), "Kept");
   // Still the default list, so the empty "acl" sent with the null title had no effect.
   EXPECT_EQ(AccessList(manager, id), std::vector<uint32_t>{GROUP_EVERYONE});
   EXPECT_TRUE(AuditSince(mark).empty());
}

TEST_F(SummaryTableApiTest, TheListShowsAUserTheTablesItsAccessListAdmits)
{
   ApiUser manager = NewUser(SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS);
   ApiUser member = NewUser();
   ApiUser stranger = NewUser();
   uint32_t group = 0;
   ASSERT_EQ(CreateNewUser(L"summary-readers", true, &group), static_cast<uint32_t>(RCC_SUCCESS));
   // Makes the member part of the group, so the "grouped" table can reach this user without naming
   // it.
   UpdateUserGroupMembership(member.id, 1, &group);

   uint32_t everyone = Create(manager, R"({"title":"everyone"})");
   // An empty list admits no ordinary user, unlike a missing one, which admits everyone.
   uint32_t nobody = Create(manager, R"({"title":"nobody","acl":[]})");
   // The text element is no user id and is dropped, leaving the member's id as the whole list.
   uint32_t named = Create(manager, "{\"title\":\"named\",\"acl\":[\"skipped\"," + std::to_string(member.id) + "]}");
   uint32_t grouped = Create(manager, "{\"title\":\"grouped\",\"acl\":[" + std::to_string(group) + "]}");
   uint32_t others = Create(manager, "{\"title\":\"others\",\"acl\":[" + std::to_string(stranger.id) + "]}");
   EXPECT_EQ(AccessList(manager, named), std::vector<uint32_t>{member.id});

   auto listed = [&](const ApiUser &user) {
      ApiReply list = Get(user, "/v1/dci-summary-tables");
      EXPECT_EQ(list.status, 200);
      // Other tables may exist on the server, so the answer is reduced to the five made here
      // before it is compared.
      std::set<uint32_t> mine = {everyone, nobody, named, grouped, others}, seen;
      size_t index;
      json_t *entry;
      json_array_foreach(list.json.get(), index, entry)
      {
         auto id = static_cast<uint32_t>(json_integer_value(json_object_get(entry, "id")));
         if (mine.count(id) > 0)
            seen.insert(id);
         // Checks the title on an entry that has to show up for the member and the manager; the
         // stranger's list does not contain it.
         if (id == grouped)
         {
            EXPECT_EQ(Text(entry, "title"), "grouped");
         }
      }
      return seen;
   };
   // One table comes through the group of all users, one through the user's own id and one through
   // the group membership.
   EXPECT_EQ(listed(member), (std::set<uint32_t>{everyone, named, grouped}));
   EXPECT_EQ(listed(stranger), (std::set<uint32_t>{everyone, others}));
   // The right to manage tables shows them whatever their access lists say, even the one that
   // admits nobody.
   EXPECT_EQ(listed(manager), (std::set<uint32_t>{everyone, nobody, named, grouped, others}));
}

TEST_F(SummaryQueryTest, AStoredTableRunsOverTheNodesItsFilterScriptSelects)
{
   ApiUser manager = NewUser(SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS);
   // Member and stranger have the same access to the container and differ in the table's access
   // list alone, so the stranger's refusal below must come from that list.
   ApiUser member = UserWith(OBJECT_ACCESS_READ, {site});
   ApiUser stranger = UserWith(OBJECT_ACCESS_READ, {site});
   // The filter compares the "role" attribute given to the nodes in SetUp. Its quotes are escaped
   // for JSON, so the script itself reads: return $node.role == "db";
   uint32_t id = Create(manager, std::string(R"({"title":"Databases","nodeFilter":"return $node.role == \"db\";","columns":)") +
                                     CPU_COLUMN + ",\"acl\":[" + std::to_string(member.id) + "]}");

   ApiReply result = Post(member, PathOf(id, "/query"), QueryBody(site->getId()));
   ASSERT_EQ(result.status, 200) << result.body;
   EXPECT_EQ(Text(result.json.get(), "title"), "Databases");
   json_t *columns = json_object_get(result.json.get(), "columns");
   // The server puts a column with the node's name before the defined ones, which is why a row has
   // two cells for one column.
   EXPECT_EQ(Text(json_array_get(columns, 0), "name") + "," + Text(json_array_get(columns, 1), "name"), "Node,CPU");
   // alpha has the role "web" and is left out by the filter, although the user may read it.
   EXPECT_EQ(Rows(result), (std::vector<std::string>{"beta=7", "gamma=13"}));

   struct Case
   {
      const ApiUser &user;
      std::string path;
      std::string body;
      int status;
      std::string reason;
      int64_t errorCode;
   } cases[] = {
      {stranger, PathOf(id, "/query"), QueryBody(site->getId()), 403, "Query error", RCC_ACCESS_DENIED},
      {member, PathOf(id, "/query"), QueryBody(0xFFFFFF0), 500, "Query error", RCC_INVALID_OBJECT_ID},
      {member, PathOf(id, "/query"), QueryBody(nodes[0]->getId()), 500, "Query error", RCC_INCOMPATIBLE_OPERATION},
      {manager, PathOf(0xFFFFFF0, "/query"), QueryBody(site->getId()), 500, "Query error", RCC_INVALID_SUMMARY_TABLE_ID},
      {member, PathOf(id, "/query"), "", 400, "", 0},
      {member, PathOf(0, "/query"), QueryBody(site->getId()), 400, "Invalid summary table ID", 0},
   };
   // Gives the manager access to the container, so that the unknown table id is what remains to
   // fail in its case. It must come before the loop.
   site->setUserAccess(manager.id, OBJECT_ACCESS_READ);
   for (const Case &c : cases)
   {
      ApiReply reply = Post(c.user, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.path << " " << c.body;
      // An answer without "errorCode" reads as 0, which the two malformed requests expect. Among
      // the query errors a denied access answers 403 and the other three answer 500, so the code
      // tells those apart.
      EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "errorCode")), c.errorCode) << c.path << " " << c.body;
   }
}

TEST_F(SummaryQueryTest, AnAdHocTableRunsWithoutBeingStored)
{
   ApiUser reader = UserWith(OBJECT_ACCESS_READ, {site});
   // May manage summary tables but has no access to the container; the 403 below shows that the
   // first does not stand in for the second.
   ApiUser outsider = NewUser(SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS);
   // Starts with a comma because QueryBody pastes it in after the object id. It has neither title
   // nor filter, so none of the nodes is left out of the result.
   std::string definition = std::string(",\"tableDefinition\":{\"columns\":") + CPU_COLUMN + "}";
   std::string before = StoredTableCount();

   ApiReply result = Post(reader, "/v1/dci-summary-tables/adhoc-query", QueryBody(site->getId(), definition));
   ASSERT_EQ(result.status, 200) << result.body;
   EXPECT_EQ(Rows(result), (std::vector<std::string>{"alpha=42", "beta=7", "gamma=13"}));

   struct Case
   {
      const ApiUser &user;
      std::string body;
      int status;
      std::string reason;
   } cases[] = {
      {outsider, QueryBody(site->getId(), definition), 403, "Query error"},
      {reader, QueryBody(site->getId(), ",\"tableDefinition\":[]"), 400, "Missing summary table definition"},
      {reader, QueryBody(site->getId()), 400, "Missing summary table definition"},
      {reader, "", 400, ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(c.user, "/v1/dci-summary-tables/adhoc-query", c.body);
      EXPECT_EQ(reply.status, c.status) << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }
   // Counted after the successful query and the refused ones, so it covers both.
   EXPECT_EQ(StoredTableCount(), before) << "an ad hoc definition is never stored";
}
