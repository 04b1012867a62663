// Steps 39.9 to 40.0 of major version 39: nodes deleted from network maps,
// the notification and server action logs, tags of responsible users in
// place of escalation levels, region and district of objects, agent
// package types, and the Jira webhook settings. The changes that major 40
// repeats are in major-39-changes.cpp and the shared routines.
#include "../dbmgr.h"
#include "major-39-changes.h"
#include "major-39-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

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
   return AddObjectRegionAndDistrict() && RecordStepMinor(14);
}

bool UpgradeFrom39_14To39_15()
{
   return AddAgentPackageTypeAndCommand() && RecordStepMinor(15);
}

// A level 2 becomes the tag level2; the tags in use are offered as the allowed ones.
bool UpgradeFrom39_15To39_16()
{
   return MoveEscalationLevelsToTags() && RecordStepMinor(16);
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
