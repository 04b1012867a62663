// The rewrite of stored user-group identifiers from the old form (bit 31
// set) to the current one (bit 30 set), for the steps that change the form.
#include "../dbmgr.h"
#include "shared-routines.h"
#include <ovdbmgr.h>

// One set-based statement for all the old values, rather than one per
// distinct value, which would scan an unindexed column once per group. In
// a signed 32-bit column the old form is negative: from -2^30 up bit 30 is
// set as well and adding 2^31 keeps it; below that adding 2^31 + 2^30 sets
// it. Either way the low 30 bits stay and bit 31 goes.
bool ConvertGroupIdColumn(const wchar_t *table, const wchar_t *column)
{
   String update = String::format(L"UPDATE %ls SET %ls=CASE WHEN %ls>=-1073741824 THEN %ls+2147483648 ELSE %ls+3221225472 END "
                                  L"WHERE %ls<0",
                                  table, column, column, column, column, column);
   return SQLQuery(update.cstr());
}
