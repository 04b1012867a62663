// The changes of an object that the web API answers as done beside its
// properties (maintenance and the management state down a tree, children
// bound and unbound, the access list, responsible users, URLs, dashboards,
// trusted objects, asset properties, data collection items, rack elements,
// business service checks, decommissioning) are committed when the answer arrives: read on a
// connection of the test's own, with no syncer in the program. A change the
// database refuses for the object it writes answers 503 and leaves the
// stored rows as they were.
#include "object-operations-fixture.h"
#include "refused-writes.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-business-rack.h>
#include <ovcore-business-service.h>
#include <ovcore-classes-container.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-objects-immediate-save.h>

#include <memory>
#include <string>

namespace
{
// The object a request goes to and the one whose rows it writes: the same
// but for a change that passes down a tree or is kept by a parent.
struct Subject
{
   // The target supplies the path of the request; the written object supplies the key for reading
   // rows and for refusing them. In a tree change these are the top container and the node two
   // levels down.
   std::shared_ptr<NetObj> target;
   std::shared_ptr<NetObj> written;
};

// A live refusal, whichever kind it is.
using Refusal = std::shared_ptr<void>;

// Decimal text, used both inside SQL conditions and as the key value a refusal is built with.
std::wstring Id(const NetObj &object)
{
   return std::to_wstring(object.getId());
}

// One change as data, so that a single loop can drive them all. The test calls make and send
// twice, once for the accepted run and once for the refused one, so make has to build a fresh
// subject at each call and send must not rely on an earlier run.
struct StoredChange
{
   const char *what;
   std::function<Subject()> make;
   std::function<ApiReply(const Subject &)> send;
   int status;
   // Reads one value from the database as text. It also runs before the refused change, so its
   // query has to work when the change has not been made yet.
   std::function<std::wstring(const Subject &)> stored;
   std::wstring done;
   // The result keeps the refusal in force for as long as it is held. A shared_ptr to void
   // remembers how to destroy the real type, so releasing it ends either kind properly.
   std::function<Refusal(const Subject &)> refuse;
};

// Refuses new and changed rows of the table that belong to the written
// object.
std::function<Refusal(const Subject &)> RefuseRowsOf(const wchar_t *table, const wchar_t *keyColumn)
{
   // The key is worked out when the refusal is made, since the object does not exist when the
   // table of changes is built. The two names are captured as bare pointers, so they must outlive
   // the function; the callers pass literals.
   return [table, keyColumn](const Subject &s) { return std::make_shared<RefusedValue>(table, keyColumn, Id(*s.written)); };
}
} // namespace

// Keeps one user and one container that the changes share. The functions in the table capture the
// fixture itself, so the table must not outlive the test that asked for it.
class ObjectChangesStoredTest : public ObjectOperationsTest
{
 protected:
   void SetUp() override
   {
      // The user comes first because the access entry on the site needs its identifier.
      editor = NewUser(TASK_RIGHTS);
      site = insert(std::make_shared<Container>(L"stored changes"), g_infrastructureServiceRoot);
      site->setUserAccess(editor.id, ALL_OBJECT_RIGHTS);
      // Cleared before registering, so each test starts with "note" as the one attribute
      // registered here; the asset property change writes its value under that name.
      ClearAssetAttributes();
      RegisterAssetAttribute({.name = L"note"});
   }

   // Hands back the type it was given, so callers can go on using a Container or Node without a
   // cast.
   template <typename T> std::shared_ptr<T> below(std::shared_ptr<T> object, const std::shared_ptr<NetObj> &parent)
   {
      return insert(object, parent);
   }

   // The last part of the address stays between 1 and 250, because the remainder is at most 249
   // before one is added.
   std::shared_ptr<Node> newNode(const std::shared_ptr<NetObj> &parent)
   {
      // Static, so the count runs on through the tests instead of starting over with each fixture.
      static int s_address = 0;
      std::string address = "10.67." + std::to_string(++s_address / 250) + "." + std::to_string(s_address % 250 + 1);
      return below(std::make_shared<Node>(L"stored node", InetAddress::parse(address.c_str()), 0), parent);
   }

   // A container holding a container holding a node: a change of the top
   // one writes the node two levels down.
   Subject nodeTwoLevelsDown()
   {
      auto top = below(std::make_shared<Container>(L"top"), site);
      auto middle = below(std::make_shared<Container>(L"middle"), top);
      // Target first, written second. Both have the same pointer type, so swapping them would
      // compile and make the test read the wrong rows.
      return {top, newNode(middle)};
   }

   // An object the request both addresses and writes, on which the editor
   // holds every right wherever it stands.
   Subject alone(const std::shared_ptr<NetObj> &object) const
   {
      // Set on the object itself because some subjects, the asset and the business service, stand
      // under other roots than the site and gain nothing from the rights given there.
      object->setUserAccess(editor.id, ALL_OBJECT_RIGHTS);
      return {object, object};
   }

   Subject container() { return alone(below(std::make_shared<Container>(L"changed"), site)); }

   // A parent whose saved link to its child is what the change writes; the
   // child has another parent, so that unbinding leaves it in the tree.
   Subject parentWithStoredChild()
   {
      // The link is made in memory first and then saved at once, because the unbinding has to find
      // a committed row to delete. Without the save the count would be 0 from the start, and the
      // expected 0 would prove nothing. The checks are EXPECT because ASSERT cannot be used in a
      // function that returns a value.
      Subject s = container();
      auto child = below(std::make_shared<Container>(L"bound child"), s.target);
      EXPECT_TRUE(NetObj::linkObjects(site, child));
      EXPECT_TRUE(SaveObjectWithRelativesNow(s.target));
      return s;
   }

   ApiReply post(const Subject &s, const char *tail, const std::string &body) const { return Post(editor, path(*s.target, tail), body); }
   ApiReply put(const Subject &s, const std::string &tail, const std::string &body) const
   {
      return Request(editor, "PUT", path(*s.target) + tail, body);
   }

   // The value comes back as text, which is why counts and identifiers in the table are compared
   // with strings such as L"1".
   static std::wstring Committed(const std::wstring &sql) { return QueryCommittedValue(sql.c_str()); }
   // Gives "0" unless there is exactly one child. A broken setup then asks to unbind child 0,
   // which fails on the status instead of removing some other child. The list is a new object the
   // caller owns, hence the unique_ptr.
   static std::wstring OnlyChildId(const NetObj &parent)
   {
      std::unique_ptr<SharedObjectArray<NetObj>> children(parent.getChildren(-1));
      return (children->size() == 1) ? Id(*children->get(0)) : L"0";
   }

   std::vector<StoredChange> changes()
   {
      // A local, so the functions below capture it by value; they run after this method has
      // returned.
      std::wstring editorId = std::to_wstring(editor.id);
      // The entries are filled by position in the order of StoredChange: name, subject, request,
      // status, query, expected value, refusal. The query should pick out a row through the
      // written object's key, so that rows left by other entries do not count.
      return {
          {"maintenance entered down a tree", [this] { return nodeTwoLevelsDown(); },
           [this](const Subject &s) { return post(s, "/set-maintenance", R"({"maintenance":true})"); }, 204,
           [](const Subject &s) { return Committed(L"SELECT maint_initiator FROM object_properties WHERE object_id=" + Id(*s.written)); },
           editorId, RefuseRowsOf(L"object_properties", L"object_id")},
          {"management state switched down a tree", [this] { return nodeTwoLevelsDown(); },
           [this](const Subject &s) { return post(s, "/set-managed", R"({"managed":false})"); }, 204,
           [](const Subject &s) { return Committed(L"SELECT status FROM object_properties WHERE object_id=" + Id(*s.written)); },
           std::to_wstring(STATUS_UNMANAGED), RefuseRowsOf(L"object_properties", L"object_id")},
          {"child bound", [this] { return container(); },
           [this](const Subject &s)
           {
              // Made inside the request, so each run binds a child of its own. It hangs below the
              // site first, and the binding gives it a second parent. The changed container has no
              // members until then, so its row count goes from 0 to 1.
              auto child = below(std::make_shared<Container>(L"new child"), site);
              return put(s, "/children/" + std::to_string(child->getId()), "");
           },
           200, [](const Subject &s) { return Committed(L"SELECT COUNT(*) FROM container_members WHERE container_id=" + Id(*s.written)); },
           L"1", RefuseRowsOf(L"container_members", L"container_id")},
          {"child unbound", [this] { return parentWithStoredChild(); },
           [this](const Subject &s) { return Request(editor, "DELETE", path(*s.target) + "/children/" + Narrow(OnlyChildId(*s.target))); },
           204, [](const Subject &s) { return Committed(L"SELECT COUNT(*) FROM container_members WHERE container_id=" + Id(*s.written)); },
           L"0", [](const Subject &) { return std::make_shared<RefusedDeletion>(L"container_members"); }},
          {"access list replaced", [this] { return container(); },
           [this, editorId](const Subject &s)
           { return put(s, "/access-rights", R"({"accessList":[{"userId":)" + Narrow(editorId) + R"(,"access":3}]})"); },
           200,
           [editorId](const Subject &s)
           { return Committed(L"SELECT access_rights FROM acl WHERE object_id=" + Id(*s.written) + L" AND user_id=" + editorId); },
           L"3", RefuseRowsOf(L"acl", L"object_id")},
          {"responsible user set", [this] { return container(); },
           [this, editorId](const Subject &s) { return put(s, "/responsible-users/" + Narrow(editorId), R"({"tag":"on call"})"); }, 200,
           [](const Subject &s) { return Committed(L"SELECT tag FROM responsible_users WHERE object_id=" + Id(*s.written)); }, L"on call",
           RefuseRowsOf(L"responsible_users", L"object_id")},
          {"URL added", [this] { return container(); },
           [this](const Subject &s) { return post(s, "/urls", R"({"url":"https://runbooks.test/1","description":"runbook"})"); }, 201,
           [](const Subject &s) { return Committed(L"SELECT description FROM object_urls WHERE object_id=" + Id(*s.written)); }, L"runbook",
           RefuseRowsOf(L"object_urls", L"object_id")},
          {"dashboards replaced", [this] { return container(); }, [this](const Subject &s) { return put(s, "/dashboards", "[4242]"); }, 200,
           [](const Subject &s) { return Committed(L"SELECT dashboard_id FROM dashboard_associations WHERE object_id=" + Id(*s.written)); },
           L"4242", RefuseRowsOf(L"dashboard_associations", L"object_id")},
          {"asset property set", [this] { return alone(below(std::make_shared<Asset>(L"stored asset"), g_assetRoot)); },
           [this](const Subject &s) { return put(s, "/asset-properties/note", R"({"value":"checked"})"); }, 200,
           [](const Subject &s) { return Committed(L"SELECT value FROM asset_properties WHERE asset_id=" + Id(*s.written)); }, L"checked",
           RefuseRowsOf(L"asset_properties", L"asset_id")},
          {"data collection item created", [this] { return alone(newNode(site)); },
           [this](const Subject &s) { return post(s, "/data-collection/configuration", R"({"name":"disk.free","origin":"push"})"); }, 201,
           [](const Subject &s) { return Committed(L"SELECT name FROM items WHERE node_id=" + Id(*s.written)); }, L"disk.free",
           RefuseRowsOf(L"items", L"node_id")},
          {"trusted objects replaced", [this] { return container(); },
           [this](const Subject &s) { return put(s, "/trusted-objects", "[" + std::to_string(site->getId()) + "]"); }, 200,
           [](const Subject &s) { return Committed(L"SELECT COUNT(*) FROM trusted_objects WHERE object_id=" + Id(*s.written)); }, L"1",
           RefuseRowsOf(L"trusted_objects", L"object_id")},
          {"rack passive element added", [this] { return alone(below(std::make_shared<Rack>(L"stored rack", 42, 600, 1000), site)); },
           [this](const Subject &s)
           { return post(s, "/rack-layout/passive-elements", R"({"name":"Panel A","type":0,"position":5,"height":2})"); },
           201, [](const Subject &s) { return Committed(L"SELECT name FROM rack_passive_elements WHERE rack_id=" + Id(*s.written)); },
           L"Panel A", RefuseRowsOf(L"rack_passive_elements", L"rack_id")},
          {"business service check added",
           [this] { return alone(below(std::make_shared<BusinessService>(L"stored service"), g_businessServiceRoot)); },
           [this](const Subject &s)
           {
              // The site serves as the related object because it exists for every run. The
              // description is what the query reads back, found through the service's identifier.
              return post(s, "/business-service-checks",
                          R"({"type":"object","relatedObjectId":)" + std::to_string(site->getId()) + R"(,"description":"site up"})");
           },
           201,
           [](const Subject &s)
           { return Committed(L"SELECT description FROM business_service_checks WHERE service_id=" + Id(*s.written)); },
           L"site up", RefuseRowsOf(L"business_service_checks", L"service_id")},
          {"node decommissioned", [this] { return alone(newNode(site)); },
           [this](const Subject &s) { return post(s, "/decommission", "{}"); }, 200,
           [](const Subject &s)
           { return Committed(L"SELECT CASE WHEN decommission_time>0 THEN 1 ELSE 0 END FROM nodes WHERE id=" + Id(*s.written)); },
           L"1", RefuseRowsOf(L"nodes", L"id")},
      };
   }

   // Cuts each wide character down to one char, which is enough for the digits and plain ASCII
   // texts used here but would spoil anything beyond them.
   static std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

   ApiUser editor;
   std::shared_ptr<Container> site;
};

TEST_F(ObjectChangesStoredTest, EachChangeAnsweredDoneIsInTheDatabaseAndOneRefusedAnswers503)
{
   // The checks in the loop are EXPECT, so one failing change is reported by name and the rest
   // still run.
   for (const StoredChange &change : changes())
   {
      Subject accepted = change.make();
      ApiReply reply = change.send(accepted);
      EXPECT_EQ(reply.status, change.status) << change.what << ": " << reply.body;
      EXPECT_EQ(change.stored(accepted), change.done) << change.what;

      // A second subject, since the first already holds the new value: repeating the change there
      // could leave the stored value equal whether or not the write was refused.
      Subject refused = change.make();
      // What counts as unchanged differs by entry: for the unbound child it is "1", the row saved
      // beforehand, and for the bound child "0".
      std::wstring before = change.stored(refused);
      {
         // It needs a name and this block: an unnamed result would be released at the end of the
         // statement, before the request is sent, and the block ends the refusal before the rows
         // are read again.
         Refusal refusal = change.refuse(refused);
         EXPECT_EQ(change.send(refused).status, 503) << change.what;
      }
      EXPECT_EQ(change.stored(refused), before) << change.what << ": the refused change is not stored";
      // The refused change is not dropped from the object: it stays marked as modified, so a later
      // save can still write it. The item tests below expect the opposite, an item undone in
      // memory.
      EXPECT_NE(refused.written->getModified(), 0u) << change.what << ": the change waits for the syncer's next pass";
   }
}

// An item whose creation the database refused is neither kept for a later
// save nor recorded as created.
TEST_F(ObjectChangesStoredTest, AnItemCreationAnswered503LeavesNoItemAndNoAuditRecord)
{
   Subject subject = alone(newNode(site));
   // Taken after the node is set up, so only records written by the request can show up behind it.
   int32_t mark = GetLastAuditRecordId();
   {
      // RefuseRowsOf returns a function; calling it at once with the subject yields the refusal
      // that the block holds.
      Refusal refusal = RefuseRowsOf(L"items", L"node_id")(subject);
      ApiReply reply = post(subject, "/data-collection/configuration", R"({"name":"disk.free"})");
      EXPECT_EQ(reply.status, 503) << reply.body;
   }
   // The cast is unchecked and rests on newNode having made a Node.
   auto owner = std::static_pointer_cast<DataCollectionOwner>(subject.written);
   std::unique_ptr<SharedObjectArray<DCObject>> items(owner->getAllDCObjects(0));
   // Looks in memory rather than in the table: an item left there would be written by the next
   // save of the node, although the client was told it failed.
   EXPECT_EQ(items->size(), 0);
   EXPECT_TRUE(ReadAuditRowsAfter(mark).empty());
}

// An item's update or deletion the database refused leaves the item as
// the server held it before, in memory and in its rows, and no audit
// record; the same change accepted is stored and recorded. Single-value
// items and tables alike, each with its own table refusing.
TEST_F(ObjectChangesStoredTest, AnItemUpdateOrDeletionAnswered503LeavesTheItemAsItWasAndNoAuditRecord)
{
   // The type goes into the request body, and the table is the one queried and refused for that
   // type.
   struct Kind
   {
      const char *type;
      const wchar_t *table;
   } kinds[] = {{"item", L"items"}, {"table", L"dc_tables"}};
   for (const Kind &kind : kinds)
   {
      SCOPED_TRACE(kind.type);
      // A node for each kind, so the queries by node_id meet no more than the one item created
      // here.
      Subject subject = alone(newNode(site));
      std::string configuration = "/data-collection/configuration";
      // The body is closed by hand around the type; for the first kind it ends in "type":"item"}.
      ApiReply created = post(subject, configuration.c_str(), std::string(R"({"name":"disk.free","description":"before","type":")") + kind.type + "\"}");
      // An ASSERT, because every later step needs the identifier from this answer.
      ASSERT_EQ(created.status, 201) << created.body;
      std::string itemPath = path(*subject.target) + configuration + "/" +
                             std::to_string(json_integer_value(json_object_get(created.json.get(), "id")));
      std::wstring description = L"SELECT description FROM " + std::wstring(kind.table) + L" WHERE node_id=" + Id(*subject.written);
      // The whole answer is kept and compared as text, so a refused change that disturbed any
      // field shown there would be noticed, not just the description.
      std::string before = Request(editor, "GET", itemPath).body;

      // Set after the creation, whose record must not count, and never moved again: the row counts
      // below add up from here, 0 after the refusals, 1 after the update, 2 after the deletion.
      int32_t mark = GetLastAuditRecordId();
      {
         // The item's row exists already, so the refusal is of the new value.
         RefusedValue refusal(kind.table, L"description", L"'after'");
         // The quotes are part of the value because the description is text; RefuseRowsOf passes a
         // bare number. Refusing by node_id, as there, would not single out the new value.
         ApiReply reply = Request(editor, "PATCH", itemPath, R"({"description":"after"})");
         EXPECT_EQ(reply.status, 503) << reply.body;
         EXPECT_NE(reply.body.find("Database failure"), std::string::npos) << reply.body;
      }
      EXPECT_EQ(Request(editor, "GET", itemPath).body, before) << "a refused update is undone in memory";
      EXPECT_EQ(Committed(description), L"before");
      EXPECT_TRUE(ReadAuditRowsAfter(mark).empty()) << "a refused update is not recorded";

      {
         // Takes only the table name, as the deletion brings no new value to match.
         RefusedDeletion refusal(kind.table);
         EXPECT_EQ(Request(editor, "DELETE", itemPath).status, 503);
      }
      EXPECT_EQ(Request(editor, "GET", itemPath).body, before) << "a refused deletion keeps the item";
      EXPECT_EQ(Committed(description), L"before");
      EXPECT_TRUE(ReadAuditRowsAfter(mark).empty()) << "a refused deletion is not recorded";

      // The very request refused above, now that no refusal is in force, which shows that the 503
      // came from the database and not from the request.
      ApiReply reply = Request(editor, "PATCH", itemPath, R"({"description":"after"})");
      EXPECT_EQ(reply.status, 200) << reply.body;
      EXPECT_EQ(Committed(description), L"after");
      std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
      // Exactly one row also confirms that neither refused attempt was recorded late.
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_NE(rows[0].message.find(L"updated"), std::wstring::npos) << Narrow(rows[0].message);
      EXPECT_NE(rows[0].newValue.find(L"\"after\""), std::wstring::npos);

      EXPECT_EQ(Request(editor, "DELETE", itemPath).status, 204);
      // The item has to be gone from both places: 404 speaks for the server's memory, the count of
      // 0 below for the table.
      EXPECT_EQ(Request(editor, "GET", itemPath).status, 404);
      EXPECT_EQ(Committed(L"SELECT COUNT(*) FROM " + std::wstring(kind.table) + L" WHERE node_id=" + Id(*subject.written)), L"0");
      rows = ReadAuditRowsAfter(mark);
      // Still counted from the same mark, so the update is row 0 and the deletion row 1.
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_NE(rows[1].message.find(L"deleted"), std::wstring::npos) << Narrow(rows[1].message);
   }
}
