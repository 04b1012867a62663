// The device table's port layouts, on a SQLite file and on the PostgreSQL
// test server.
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-comm-device-context.h>

#include <ovsnmp-oid.h>

#include <gtest/gtest.h>

TEST(PortLayout, KnownDeviceGivesItsRowsAndSchemeOthersLeaveTheLayout)
{
   ExecuteSQL(L"DELETE FROM port_layouts");
   ExecuteSQL(L"INSERT INTO port_layouts (device_oid,numbering_scheme,row_count,layout_data) VALUES ('.1.3.6.1.4.1.9.1.1208',2,4,'x')");
   // The wanted values are rows, then scheme. On a miss they are the 7 and 9 that the layout
   // starts with, so a lookup that writes to its output without finding a row fails.
   struct Case
   {
      const wchar_t *oid;
      bool found;
      NDD_MODULE_LAYOUT expected;
   } cases[] = {
       {L".1.3.6.1.4.1.9.1.1208", true, {4, 2}},
       {L".1.3.6.1.4.1.9.1.120", false, {7, 9}},
   };
   // The second identifier is the stored one without its last digit, so a match on leading text
   // would wrongly find it. Its log must also lack the success line.
   for (const Case &c : cases)
   {
      LogCapture log;
      NDD_MODULE_LAYOUT layout = {7, 9};
      EXPECT_EQ(c.found, LookupDevicePortLayout(SNMP_ObjectId::parse(c.oid), &layout));
      EXPECT_EQ(c.expected.rows, layout.rows);
      EXPECT_EQ(c.expected.numberingScheme, layout.numberingScheme);
      EXPECT_EQ(c.found, log.contains(L"Successful port layout lookup for device .1.3.6.1.4.1.9.1.1208: scheme=2 rows=4")) << log.dump();
   }
}
