// The software inventory and the hardware identity read from the test
// agent: the first read is silent, later ones report what changed, a
// failed read changes nothing.
#include "core-db-environment.h"
#include "reconcile-fixture.h"
#include "test-agent.h"

#include <ovcore-events-codes.h>
#include <ovdb.h>
#include <ovtable.h>

#include <set>

namespace
{
using Inventory = ReconcileTest;

// A multiset ignores the order of the events but still shows one posted twice. Events with other
// codes are left out, so unrelated ones do not disturb the comparison.
std::multiset<std::wstring> PackageEvents(const std::vector<SeenEvent> &events)
{
   std::multiset<std::wstring> described;
   for (const SeenEvent &e : events)
   {
      // The parameters are copied because looking up a name with [] may insert it, which the const
      // event does not allow. A missing parameter then shows as an empty text.
      auto p = e.parameters;
      if (e.code == SYS_PACKAGE_INSTALLED)
         described.insert(L"installed " + p[L"name"] + L" " + p[L"version"]);
      else if (e.code == SYS_PACKAGE_REMOVED)
         described.insert(L"removed " + p[L"name"] + L" " + p[L"version"]);
      else if (e.code == SYS_PACKAGE_UPDATED)
         described.insert(L"updated " + p[L"name"] + L" " + p[L"previousVersion"] + L" -> " + p[L"version"]);
   }
   return described;
}

TEST_F(Inventory, PackagesAreSilentFirstThenEachChangeIsOneEvent)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());

   ASSERT_TRUE(node->updateSoftwarePackages(nullptr, 0));
   EXPECT_TRUE(PackageEvents(takeEvents()).empty());
   EXPECT_EQ(log.count(L"Got information about 3 installed software packages"), 1) << "the repeated row counts once";

   // The option makes the agent fail the table request. It has to be erased again before the next
   // read can succeed.
   agent.config().options["table:System.InstalledProducts"] = "500";
   EXPECT_FALSE(node->updateSoftwarePackages(nullptr, 0));
   EXPECT_TRUE(PackageEvents(takeEvents()).empty()) << "a failed read reports no removal";

   agent.config().options.erase("table:System.InstalledProducts");
   agent.config().options["packages"] = "upgraded";
   ASSERT_TRUE(node->updateSoftwarePackages(nullptr, 0));
   // The changes are measured against the list from the first read. Had the failed read emptied
   // it, libssl3 could not appear as an update from 3.0.11, nor vim as removed.
   EXPECT_EQ(PackageEvents(takeEvents()),
             (std::multiset<std::wstring>{L"updated libssl3 3.0.11 -> 3.0.13", L"removed vim 9.0", L"installed zsh 5.9"}))
       << "the failed read kept the list it had";
}

TEST_F(Inventory, PackagesNeedAnAgent)
{
   // The node has an address but was given no agent, and the update returns false without one.
   auto node = Insert(std::make_shared<Node>(L"bare", InetAddress::LOOPBACK, 0));
   EXPECT_FALSE(node->updateSoftwarePackages(nullptr, 0));
}

TEST_F(Inventory, AnAgentThatAnswersOnlyTheVersionClearsTheOtherIdentityTexts)
{
   TestAgent agent;
   agent.config().options["value:Hardware.System.Manufacturer"] = "ACME";
   agent.config().options["value:Hardware.System.Product"] = "Box 9";
   agent.config().options["value:Hardware.System.Version"] = "1.0";
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   // The result tells whether anything changed, not whether the agent answered: the same texts
   // read a second time give false.
   EXPECT_TRUE(node->updateSystemHardwareInformation(nullptr, 0));
   EXPECT_EQ(log.count(L"System hardware vendor set to ACME"), 1);
   EXPECT_FALSE(node->updateSystemHardwareInformation(nullptr, 0)) << "nothing changed";

   agent.config().options.erase("value:Hardware.System.Manufacturer");
   agent.config().options.erase("value:Hardware.System.Product");
   agent.config().options["value:Hardware.System.Version"] = "2.0";
   // The first read logged a vendor line, which would otherwise be counted in the check for 0
   // below.
   log.messages.clear();
   // One text the agent still answers is enough for the read to count, so the vendor and product
   // it no longer gives are cleared and not kept.
   EXPECT_TRUE(node->updateSystemHardwareInformation(nullptr, 0));
   EXPECT_EQ(log.count(L"System hardware product version set to 2.0"), 1);
   EXPECT_EQ(log.count(L"System hardware vendor"), 0) << "a cleared text is not announced";
   EXPECT_FALSE(node->updateSystemHardwareInformation(nullptr, 0)) << "the cleared texts stay cleared";
}
// Packages "name version [user]" as the agent's table rows give them,
// sorted as the node keeps them.
std::unique_ptr<ObjectArray<SoftwarePackage>> Packages(std::initializer_list<std::vector<const wchar_t *>> rows)
{
   Table table;
   table.addColumn(L"NAME");
   // The lower case name is deliberate input: columns are found by name in any case, and the
   // versions expected below depend on it.
   table.addColumn(L"version");
   table.addColumn(L"USER");
   for (const auto &row : rows)
   {
      table.addRow();
      // A short row leaves its last cells unset, so {A, 1.0} becomes a package with an empty user
      // name.
      for (size_t c = 0; c < row.size(); c++)
         table.set(static_cast<int>(c), row[c]);
   }
   // The array owns its packages and deletes them with itself.
   auto packages = std::make_unique<ObjectArray<SoftwarePackage>>(8, 8, Ownership::True);
   for (int row = 0; row < table.getNumRows(); row++)
      packages->add(SoftwarePackage::createFromTableRow(table, row));
   packages->sort(CompareSoftwarePackages);
   return packages;
}

TEST(PackageChanges, RemovalsAndUpdatePairsInOldOrderThenTheNewOnes)
{
   struct Case
   {
      const char *what;
      std::unique_ptr<ObjectArray<SoftwarePackage>> before, after;
      std::vector<std::wstring> changes; // "<code> name version user"
   };
   // Code 1 is an added package, 2 an update and 3 a removal. An update is a pair, the new version
   // before the old one. With 1.0 and 2.0 before and 2.0 and 3.0 after, 2.0 stays, so 1.0 is a
   // removal and 3.0 an addition, not an update. The user is part of a package's identity, and an
   // empty version is stored as "unset".
   Case cases[] = {
       {"one version for another", Packages({{L"A", L"1.0"}}), Packages({{L"A", L"2.0"}}), {L"2 A 2.0 ", L"2 A 1.0 "}},
       {"side by side versions",
        Packages({{L"A", L"1.0"}, {L"A", L"2.0"}}),
        Packages({{L"A", L"2.0"}, {L"A", L"3.0"}}),
        {L"3 A 1.0 ", L"1 A 3.0 "}},
       {"one user of two", Packages({{L"A", L"1", L"u1"}, {L"A", L"1", L"u2"}}), Packages({{L"A", L"1", L"u1"}}), {L"3 A 1 u2"}},
       {"all gone", Packages({{L"B", L"1.0"}}), Packages({}), {L"3 B 1.0 "}},
       {"first package", Packages({}), Packages({{L"D", L""}}), {L"1 D unset "}},
   };
   for (Case &c : cases)
   {
      std::unique_ptr<ObjectArray<SoftwarePackage>> changes(CalculatePackageChanges(c.before.get(), c.after.get()));
      std::vector<std::wstring> described;
      for (const SoftwarePackage *p : *changes)
         described.push_back(std::to_wstring(p->getChangeCode()) + L" " + p->getName().cstr() + L" " + p->getVersion().cstr() + L" " +
                             p->getUserName().cstr());
      EXPECT_EQ(described, c.changes) << c.what;
   }
}

TEST(PackageChanges, APackageIsStoredUnderItsTextKeyWithItsTextsCutToTheirColumns)
{
   // Rows left by an earlier run would collide with the keys inserted here, so the node's rows are
   // deleted both before and after the test.
   ExecuteSQL(L"DELETE FROM software_inventory WHERE node_id=77");
   // The long texts are temporaries that live until the end of this statement, which is long
   // enough for the rows to be built from them.
   std::unique_ptr<ObjectArray<SoftwarePackage>> packages =
       Packages({{L"editor", L"2.0", L"alice"}, {std::wstring(200, L'n').c_str(), std::wstring(70, L'v').c_str(), std::wstring(130, L'u').c_str()}});
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"INSERT INTO software_inventory (node_id,package_id,name,version,user_name,vendor,"
                                              L"install_date,url,description,uninstall_key) VALUES (?,?,?,?,?,?,?,?,?,?)");
   ASSERT_NE(statement, nullptr);
   // Only the node ID is bound here, once for all three inserts. Each package binds the other nine
   // values itself.
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, 77u);
   EXPECT_TRUE(packages->get(0)->saveToDatabase(statement));
   EXPECT_TRUE(packages->get(1)->saveToDatabase(statement));
   EXPECT_FALSE(packages->get(0)->saveToDatabase(statement)) << "one row per key";
   DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);

   EXPECT_EQ(QueryValue(L"SELECT user_name FROM software_inventory WHERE node_id=77 AND package_id='editor|2.0|alice'"), L"alice");
   // The full key has 200 + 1 + 70 + 1 + 130 = 402 characters and is cut to 319, which leaves 47
   // of the u's. It is built from the uncut texts: the cut ones would also give 127 + 1 + 63 + 1 +
   // 127 = 319 characters, so only the content tells the two apart.
   std::wstring longKey = std::wstring(200, L'n') + L"|" + std::wstring(70, L'v') + L"|" + std::wstring(130, L'u');
   std::wstring where = L" FROM software_inventory WHERE node_id=77 AND name<>'editor'";
   EXPECT_EQ(QueryValue((L"SELECT package_id" + where).c_str()), longKey.substr(0, 319));
   EXPECT_EQ(QueryValue((L"SELECT name" + where).c_str()), std::wstring(127, L'n'));
   EXPECT_EQ(QueryValue((L"SELECT version" + where).c_str()), std::wstring(63, L'v'));
   EXPECT_EQ(QueryValue((L"SELECT user_name" + where).c_str()), std::wstring(127, L'u'));
   ExecuteSQL(L"DELETE FROM software_inventory WHERE node_id=77");
}

TEST(PackageChanges, ARowWithoutNameIsNoPackage)
{
   Table table;
   table.addColumn(L"VERSION");
   table.addRow();
   table.set(0, L"1.0");
   // A version alone does not identify a package, so the result is null and a caller reading real
   // rows has to check for it.
   EXPECT_EQ(SoftwarePackage::createFromTableRow(table, 0), nullptr);
}
} // namespace
