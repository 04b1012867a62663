// The full path of a client's history request on PostgreSQL, beside raw
// libpq reads of the same rows in the same run; prints its runs and ratios.
#pragma once

// False when it could not be measured (reported).
bool RunFullPathCases(int runs);
