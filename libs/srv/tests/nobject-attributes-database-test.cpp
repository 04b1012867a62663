// Custom attributes loaded from the database: rows become local attributes with their flags,
// rows with a null name or value are skipped, and loading calls no change callback.
#include "test-object.h"

#include <db-test-backend.h>
#include <gtest/gtest.h>

// Reading the engine's result is the same on every engine, so SQLite serves.
TEST(AttributeLoad, RowsBecomeLocalAttributesAndNullRowsAreSkipped)
{
   db_handle_t *db = ConnectPrivateTestDatabase(Backend::SQLite, nullptr);
   ASSERT_NE(db, nullptr);
   ASSERT_TRUE(DBQuery(db, L"CREATE TABLE attrs (attr_name varchar(127), attr_value text, flags integer)"));
   ASSERT_TRUE(DBQuery(db, L"INSERT INTO attrs VALUES ('site', 'north', 1), ('doc', '[1]', 9), ('empty', NULL, 0), "
                           L"(NULL, 'orphan', 0)"));
   db_result_t *result = DBSelect(db, L"SELECT attr_name,attr_value,flags FROM attrs");
   ASSERT_NE(result, nullptr);

   TestObject object(1);
   object.loadAttributes(result);
   DBFreeResult(result);
   DBDisconnect(db);

   std::unique_ptr<CustomAttribute> site = object.record(L"site");
   ASSERT_NE(site, nullptr);
   EXPECT_STREQ(site->value.cstr(), L"north");
   EXPECT_EQ(site->flags, static_cast<uint32_t>(CAF_INHERITABLE));
   EXPECT_EQ(site->sourceObject, 0u);
   EXPECT_EQ(object.record(L"doc")->flags, static_cast<uint32_t>(CAF_INHERITABLE | CAF_JSON));
   EXPECT_EQ(object.record(L"empty"), nullptr);
   std::unique_ptr<StringMap> all(object.getCustomAttributes(nullptr, nullptr));
   EXPECT_EQ(all->size(), 2);
   EXPECT_TRUE(object.takeChanges().empty()) << "loading calls no callback";
}
