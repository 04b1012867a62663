// Steps 39.9 to 40.0 of major version 39: nodes deleted from network maps,
// the notification and server action logs, tags of responsible users in
// place of escalation levels, region and district of objects, agent
// package types, and the Jira webhook settings.
#include "../dbmgr.h"
#include "major-39-changes.h"
#include "major-39-steps.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// The distinct tags in read order, joined by commas.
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
   return RunUnderSavepoint(
       [&tags]
       {
          db_statement_t *update = DBPrepare(g_dbHandle, L"UPDATE config SET var_value=? WHERE var_name='Objects.ResponsibleUsers.AllowedTags'", false);
          if (update == nullptr)
             return false;
          DBBind(update, 1, DB_SQLTYPE_VARCHAR, tags.cstr(), DB_BIND_STATIC);
          bool updated = SQLExecute(update);
          DBFreeStatement(update);
          return updated;
       });
}
} // namespace

bool UpgradeFrom39_9To39_10()
{
   return AddDeletedMapNodes() && RecordStepMinor(10);
}

bool UpgradeFrom39_10To39_11()
{
   return ReplaceNotificationAndActionLogs() && RecordStepMinor(11);
}

bool UpgradeFrom39_11To39_12()
{
   return DropStatusPollType() && RecordStepMinor(12);
}

bool UpgradeFrom39_12To39_13()
{
   return AddResponsibleUserEscalationLevel() && RecordStepMinor(13);
}

bool UpgradeFrom39_13To39_14()
{
   return RunStepBatch(L"ALTER TABLE object_properties ADD region varchar(63)\nALTER TABLE object_properties ADD district varchar(63)\n") &&
          RecordStepMinor(14);
}

bool UpgradeFrom39_14To39_15()
{
   return RunStepBatch(L"ALTER TABLE agent_pkg ADD pkg_type varchar(15)\n"
                       L"ALTER TABLE agent_pkg ADD command varchar(255)\n"
                       L"UPDATE agent_pkg SET pkg_type='agent-installer'\n") &&
          RecordStepMinor(15);
}

// A level 2 becomes the tag level2; the tags in use are offered as the allowed ones.
bool UpgradeFrom39_15To39_16()
{
   const wchar_t *fillTags = (g_dbSyntax == DB_SYNTAX_SQLITE) ? L"UPDATE responsible_users SET tag='level'||escalation_level"
                                                              : L"UPDATE responsible_users SET tag=CONCAT('level',escalation_level)";
   if (!RunStepQuery(L"ALTER TABLE responsible_users ADD tag varchar(31)") || !RunStepQuery(fillTags) ||
       !RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"responsible_users", L"escalation_level"); }))
      return false;
   StringBuffer tags;
   if (!ReadResponsibleUserTags(&tags) ||
       !CreateStepVariables({{L"Objects.ResponsibleUsers.AllowedTags", L"", 'S', nullptr, false,
                              L"Allowed tags for responsible users (comma separated list)."}}))
      return false;
   if (!tags.isEmpty() && !SetAllowedTags(tags))
      return false;
   return RecordStepMinor(16);
}

bool UpgradeFrom39_16To39_17()
{
   return CreateStepVariables({{L"Jira.Webhook.Path", L"/jira-webhook", 'S', nullptr, true, L"Path part of Jira webhook URL (must start with /)."},
                               {L"Jira.Webhook.Port", L"8008", 'I', nullptr, true, L"Jira webhook listener port (0 to disable webhook)."},
                               {L"Jira.ResolvedStatus", L"Done", 'S', nullptr, false,
                                L"Comma separated list of issue status codes indicating that issue is resolved."}}) &&
          RunStepBatch(L"UPDATE config SET var_name='Jira.Login',need_server_restart='0' WHERE var_name='JiraLogin'\n"
                       L"UPDATE config SET var_name='Jira.Password',need_server_restart='0' WHERE var_name='JiraPassword'\n"
                       L"UPDATE config SET var_name='Jira.ServerURL',need_server_restart='0',default_value='https://jira.example.com' "
                       L"WHERE var_name='JiraServerURL'\n"
                       L"UPDATE config SET var_name='Jira.IssueType' WHERE var_name='JiraIssueType'\n"
                       L"UPDATE config SET var_name='Jira.ProjectCode' WHERE var_name='JiraProjectCode'\n"
                       L"UPDATE config SET var_name='Jira.ProjectComponent' WHERE var_name='JiraProjectComponent'\n") &&
          RecordStepMinor(17);
}

bool UpgradeFrom39_17To40_0()
{
   return RecordStepMajor(40);
}
