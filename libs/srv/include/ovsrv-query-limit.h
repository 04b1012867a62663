// Row limits in the server database's own SQL dialect.
#pragma once

class StringBuffer;

// Limits a SELECT statement to at most limit rows (at least 1) in the
// dialect of g_dbSyntax.
void ApplyQueryRowLimit(StringBuffer &query, int limit);
