// LQ-2: the event log's first page and paging to row 100,000 through a log
// handle on 10,000,000 rows in PostgreSQL, beside keyset paging run by psql,
// and the object access constraint's cost at 100,000 objects.
#pragma once

// Runs the case (runs alternating between the sides) and prints its figures;
// false when a side failed or the database could not be made.
bool RunDeepPaging(int runs);
