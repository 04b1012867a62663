// The responsible users' escalation levels become tags, which major 39's
// steps do and later majors repeat for databases that missed them.
#include "shared-routines.h"
#include "../dbmgr.h"
#include "step-helpers.h"

namespace
{
// The distinct tags in read order, joined by commas; a failed read under -X leaves them empty.
bool ReadResponsibleUserTags(StringBuffer *tags)
{
   db_result_t *rows = SelectForStep(L"SELECT DISTINCT(tag) FROM responsible_users");
   if (rows == nullptr)
      return g_ignoreErrors;
   int count = DBGetNumRows(rows);
   for (int row = 0; row < count; row++)
   {
      wchar_t tag[32];
      DBGetField(rows, row, 0, tag, 32);
      if (tag[0] == 0)
         continue;
      if (!tags->isEmpty())
         tags->append(L',');
      tags->append(tag);
   }
   DBFreeResult(rows);
   return true;
}

// The tags are stored text, so they are bound rather than written into the statement.
bool SetAllowedTags(const StringBuffer &tags)
{
   return RunBoundStatement(L"UPDATE config SET var_value=? WHERE var_name='Objects.ResponsibleUsers.AllowedTags'",
                            [&tags](db_statement_t *update) { DBBind(update, 1, DB_SQLTYPE_VARCHAR, tags.cstr(), DB_BIND_STATIC); });
}
} // namespace

bool MoveEscalationLevelsToTags()
{
   const wchar_t *fillTags = (g_dbSyntax == DB_SYNTAX_SQLITE) ? L"UPDATE responsible_users SET tag='level'||escalation_level"
                                                              : L"UPDATE responsible_users SET tag=CONCAT('level',escalation_level)";
   StringBuffer tags;
   return RunStepQuery(L"ALTER TABLE responsible_users ADD tag varchar(31)") && RunStepQuery(fillTags) &&
          DropStepColumn(L"responsible_users", L"escalation_level") && ReadResponsibleUserTags(&tags) &&
          CreateStepVariables({{L"Objects.ResponsibleUsers.AllowedTags", L"", 'S', nullptr, false,
                                L"Allowed tags for responsible users (comma separated list)."}}) &&
          (tags.isEmpty() || SetAllowedTags(tags));
}
