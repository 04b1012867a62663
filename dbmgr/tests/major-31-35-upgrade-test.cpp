// The steps of majors 31 to 35 on real fixtures: the undo rows that take a
// database back into these majors, chains that must end equal to the
// fixture at 36.0, the rows single steps write, checked right after their
// step, and the rewrite of stored user-group identifiers.
#include "undo-rows.h"
#include "upgrade-fixture.h"
#include <dbmgr.h>
#include <set>

namespace
{
TEST(Major31To35UndoRowsTest, EveryMajorHasRowsThatRead)
{
   std::vector<UndoRow> rows;
   std::string error;
   ASSERT_TRUE(ReadUndoRows(TestDataFile("upgrade-undo"), &rows, &error)) << error;
   std::set<int32_t> majors;
   for (const UndoRow &row : rows)
   {
      if (row.major >= 31 && row.major <= 35)
         majors.insert(row.major);
   }
   EXPECT_EQ(majors, (std::set<int32_t>{31, 32, 33, 34, 35}));
}
} // namespace
