// Dispatcher of the schema upgrades of major version 40 and its steps to
// 40.47: the changes of majors 35 to 38 for databases created at 40 that
// never passed through them, the move of the server's own SMTP settings
// into two notification channels, and the synthetic mask of subnets made
// an object flag.
#include "../dbmgr.h"
#include "major-35-changes.h"
#include "major-36-changes.h"
#include "major-37-changes.h"
#include "major-38-changes.h"
#include "major-39-changes.h"
#include "major-40-late.h"
#include "major-40-last.h"
#include "major-40-middle.h"
#include "major-40-services.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom40_1To40_2()
{
   // The work takes two script names, so a lambda wraps it; rows of the table that use
   // BackPortedStep name a function without giving it arguments. The minor is recorded only if the
   // work returned true.
   return RunBackPortedWork(35, 7, [] { return AddTunnelHookScripts(L"Hook::OpenBoundTunnel", L"Hook::OpenUnboundTunnel"); }) &&
          RecordStepMinor(2);
}

bool UpgradeFrom40_3To40_4()
{
   return RunBackPortedWork(35, 9, [] { return AddTrapFloodDetection(false); }) && RecordStepMinor(4);
}

// The server's own SMTP settings, each its default where it is missing.
struct SmtpSettings
{
   // The size of each text must match the 256 that ReadSmtpSettings passes for it, which leaves
   // 255 characters and the terminator.
   wchar_t server[256];
   wchar_t localHostName[256];
   wchar_t fromName[256];
   wchar_t fromAddress[256];
   wchar_t encoding[256];
   uint32_t retryCount;
   uint16_t port;
};

// Has to run before UpgradeFrom40_9To40_10 deletes these settings from config; read later, they
// would all come out as the defaults given here.
SmtpSettings ReadSmtpSettings()
{
   // Nothing is initialized at this point. The reads below fill every member, so a new field needs
   // a read of its own.
   SmtpSettings settings;
   DBMgrConfigReadStr(L"SMTP.Server", settings.server, 256, L"localhost");
   DBMgrConfigReadStr(L"SMTP.LocalHostName", settings.localHostName, 256, L"");
   DBMgrConfigReadStr(L"SMTP.FromName", settings.fromName, 256, L"Orvane Server");
   DBMgrConfigReadStr(L"SMTP.FromAddr", settings.fromAddress, 256, L"orvane@localhost");
   DBMgrConfigReadStr(L"MailEncoding", settings.encoding, 256, L"utf8");
   settings.retryCount = DBMgrConfigReadUInt32(L"SMTP.RetryCount", 1);
   // The cast keeps the low 16 bits: a stored 65561 would become port 25.
   settings.port = static_cast<uint16_t>(DBMgrConfigReadUInt32(L"SMTP.Port", 25));
   return settings;
}

// The channel's configuration text, cut to the 1024 characters it may hold.
String SmtpChannelConfiguration(const SmtpSettings &settings, bool html)
{
   // One key=value pair stands on each line, separated by CR and LF, with none after the last. The
   // two channels differ only in IsHTML.
   String text = String::format(L"Server=%ls\r\nRetryCount=%u\r\nPort=%hu\r\nLocalHostName=%ls\r\nFromName=%ls\r\nFromAddr=%ls\r\n"
                                L"MailEncoding=%ls\r\nIsHTML=%ls",
                                settings.server, settings.retryCount, settings.port, settings.localHostName, settings.fromName,
                                settings.fromAddress, settings.encoding, html ? L"yes" : L"no");
   // Five texts of up to 255 characters can make 1275 by themselves, so the limit can be reached.
   // The cut takes from the end, where IsHTML and MailEncoding stand.
   return text.left(1023);
}

bool InsertSmtpChannels(const SmtpSettings &settings)
{
   // Prepared once and run for both channels. The driver name is fixed in the statement, so only
   // name, description and configuration are bound.
   db_statement_t *insert =
       PrepareForStep(L"INSERT INTO notification_channels (name,driver_name,description,configuration) VALUES (?,'SMTP',?,?)", true);
   // Under -X the step goes on without the two channels, although the settings and actions in
   // UpgradeFrom40_9To40_10 refer to them by name.
   if (insert == nullptr)
      return g_ignoreErrors;
   struct Channel
   {
      const wchar_t *name;
      const wchar_t *description;
      bool html;
   };
   // Both names must equal the values that UpgradeFrom40_9To40_10 gives the
   // DefaultNotificationChannel settings, and SMTP-Text also the channel_name it writes into
   // actions.
   const Channel channels[] = {{L"SMTP-Text", L"Default SMTP text channel (automatically migrated)", false},
                               {L"SMTP-HTML", L"Default SMTP HTML channel (automatically migrated)", true}};
   bool goesOn = true;
   for (const Channel &channel : channels)
   {
      // The failure of one channel is noticed here at the start of the next round, so the way out
      // still leads past DBFreeStatement.
      if (!goesOn)
         break;
      // The text is held in a variable of the loop body because its characters are bound below and
      // must stay valid until the statement has run.
      String configuration = SmtpChannelConfiguration(settings, channel.html);
      DBBind(insert, 1, DB_SQLTYPE_VARCHAR, channel.name, DB_BIND_STATIC);
      DBBind(insert, 2, DB_SQLTYPE_VARCHAR, channel.description, DB_BIND_STATIC);
      DBBind(insert, 3, DB_SQLTYPE_TEXT, configuration.cstr(), DB_BIND_STATIC);
      // Under -X a failed insert of the first channel doesn't keep the second from being tried.
      goesOn = ExecuteForStep(insert) || g_ignoreErrors;
   }
   DBFreeStatement(insert);
   return goesOn;
}

bool UpgradeFrom40_9To40_10()
{
   // Rewrites the name, message and description of event 22 in place. A database without that row
   // is left unchanged by this statement, and the step goes on.
   if (!RunStepQuery(L"UPDATE event_cfg SET event_name='SYS_NOTIFICATION_FAILURE',message='Unable to send notification using notification "
                     L"channel %1 to %2',description='Generated when server is unable to send notification.\r\nParameters:\r\n   1) "
                     L"Notification channel name\r\n   2) Recipient address\r\n   3) Notification subject\r\n   4) Notification "
                     L"message' WHERE event_code=22") ||
       !CreateStepVariables({{L"DefaultNotificationChannel.SMTP.Html", L"SMTP-HTML", 'S', nullptr, false,
                              L"Default notification channel for SMTP HTML formatted messages"},
                             {L"DefaultNotificationChannel.SMTP.Text", L"SMTP-Text", 'S', nullptr, false,
                              L"Default notification channel for SMTP Text formatted messages"}}))
      return false;
   // The argument is evaluated first, so the old settings are read into memory, then written into
   // the channels, and only after that deleted below. A false result returns before anything is
   // deleted.
   if (!InsertSmtpChannels(ReadSmtpSettings()))
      return false;
   // These are exactly the seven settings that ReadSmtpSettings reads. A name added there belongs
   // here too, or its row stays in config.
   static const wchar_t *const oldSettings[] = {L"SMTP.Server",     L"SMTP.LocalHostName", L"SMTP.FromName", L"SMTP.FromAddr",
                                                L"SMTP.RetryCount", L"SMTP.Port",          L"MailEncoding"};
   for (const wchar_t *name : oldSettings)
   {
      // The names are constants from the list above and hold no quote, so they can be put straight
      // into the statement.
      if (!RunStepQuery(String::format(L"DELETE FROM config WHERE var_name='%ls'", name).cstr()))
         return false;
   }
   // All actions of type 2 go to the text channel and none to SMTP-HTML. The minor is recorded
   // last, once the channel they name has been dealt with.
   return RunStepQuery(L"UPDATE actions SET action_type=3,channel_name='SMTP-Text' WHERE action_type=2") && RecordStepMinor(10);
}

bool UpgradeFrom40_13To40_14()
{
   // The lambda passes on the description of the setting, which the work takes as its argument.
   return RunBackPortedWork(36, 2,
                            [] { return AddTunnelTlsSetting(L"Minimal version of TLS protocol used on agent tunnel connection"); }) &&
          RecordStepMinor(14);
}

// The drops of 40.36 and 40.37 stay with databases that stand there.
bool UpgradeFrom40_35To40_38()
{
   // A database at 40.35 goes straight to 40.38 and doesn't meet the rows 36 and 37 of the table.
   // One that already stands at 40.36 takes those two rows one after the other and arrives at
   // 40.38 as well.
   return RunBackPortedWork(38, 1, DropSchedulerAndReportTables, 3) && RecordStepMinor(38);
}

bool UpgradeFrom40_44To40_45()
{
   // Only adds the setting, with 0 as its value and default; no existing data is converted.
   return CreateStepVariables({{L"AuditLog.External.UseUTF8", L"0", 'B', nullptr, false, L"Changes audit log encoding to UTF-8"}}) &&
          RecordStepMinor(45);
}

// Other flag bits of those subnets are cleared, as the server reads the flag alone.
bool UpgradeFrom40_46To40_47()
{
   // The flag is taken from synthetic_mask, so the column can be dropped only afterwards. 65536 is
   // a single bit, written as the whole value. Subnets whose mask is 0 or null don't match the
   // condition and keep their flags as they are.
   return RunStepQuery(L"UPDATE object_properties SET flags=65536 WHERE object_id IN (SELECT id FROM subnets WHERE synthetic_mask > 0)") &&
          DropStepColumn(L"subnets", L"synthetic_mask") && RecordStepMinor(47);
}

// In table order, newest first; the first row of a minor wins.
const UpgradeStep s_major40Steps[] = {
    {103, 41, 0, UpgradeFrom40_103To41_0},
    {102, 40, 103, UpgradeFrom40_102To40_103},
    {101, 40, 102, UpgradeFrom40_101To40_102},
    {100, 40, 101, UpgradeFrom40_100To40_101},
    {99, 40, 100, UpgradeFrom40_99To40_100},
    {98, 40, 99, UpgradeFrom40_98To40_99},
    {97, 40, 98, UpgradeFrom40_97To40_98},
    {96, 40, 97, UpgradeFrom40_96To40_97},
    {95, 40, 96, UpgradeFrom40_95To40_96},
    {94, 40, 95, UpgradeFrom40_94To40_95},
    {93, 40, 94, UpgradeFrom40_93To40_94},
    {92, 40, 93, UpgradeFrom40_92To40_93},
    {91, 40, 92, UpgradeFrom40_91To40_92},
    {90, 40, 91, UpgradeFrom40_90To40_91},
    {89, 40, 90, UpgradeFrom40_89To40_90},
    {88, 40, 89, UpgradeFrom40_88To40_89},
    {87, 40, 88, BackPortedStep<39, 15, AddAgentPackageTypeAndCommand, 88>},
    {86, 40, 87, UpgradeFrom40_86To40_87},
    {85, 40, 86, UpgradeFrom40_85To40_86},
    {84, 40, 85, BackPortedStep<39, 14, AddObjectRegionAndDistrict, 85>},
    {83, 40, 84, UpgradeFrom40_83To40_84},
    {82, 40, 83, UpgradeFrom40_82To40_83},
    {81, 40, 82, UpgradeFrom40_81To40_82},
    {80, 40, 81, UpgradeFrom40_80To40_81},
    {79, 40, 80, UpgradeFrom40_79To40_80},
    {78, 40, 79, UpgradeFrom40_78To40_79},
    {77, 40, 78, UpgradeFrom40_77To40_78},
    {76, 40, 77, UpgradeFrom40_76To40_77},
    {75, 40, 76, UpgradeFrom40_75To40_76},
    {74, 40, 75, UpgradeFrom40_74To40_75},
    {73, 40, 74, UpgradeFrom40_73To40_74},
    {72, 40, 73, UpgradeFrom40_72To40_73},
    {71, 40, 72, UpgradeFrom40_71To40_72},
    {70, 40, 71, UpgradeFrom40_70To40_71},
    {69, 40, 70, UpgradeFrom40_69To40_70},
    {68, 40, 69, BackPortedStep<39, 13, AddResponsibleUserEscalationLevel, 69>},
    {67, 40, 68, BackPortedStep<39, 12, DropStatusPollType, 68>},
    {66, 40, 67, BackPortedStep<39, 11, ReplaceNotificationAndActionLogs, 67>},
    {65, 40, 66, BackPortedStep<39, 10, AddDeletedMapNodes, 66>},
    {64, 40, 65, BackPortedStep<39, 9, RebuildNetworkMapLinks, 65>},
    {63, 40, 64, BackPortedStep<39, 8, AddDuplicateMacAddressEvent, 64>},
    {62, 40, 63, UpgradeFrom40_62To40_63},
    {61, 40, 62, BackPortedStep<39, 6, AddLdapMappingsAndSyncHook, 62>},
    {60, 40, 61, BackPortedStep<39, 5, AddGeolocationHistoryRetention, 61>},
    {59, 40, 60, BackPortedStep<39, 4, AddInputFieldFlags, 60>},
    {58, 40, 59, BackPortedStep<39, 3, GeneralizeInputFields, 59>},
    {57, 40, 58, BackPortedStep<39, 2, DropZmqSubscriptions, 58>},
    {56, 40, 57, BackPortedStep<39, 1, AddObjectQueries, 57>},
    {55, 40, 56, UpgradeFrom40_55To40_56},
    {54, 40, 55, BackPortedStep<38, 17, AddAlarmRuleDescriptions, 55>},
    {53, 40, 54, BackPortedStep<38, 16, AddTunnelSetupErrorEvent, 54>},
    {52, 40, 53, BackPortedStep<38, 15, AddDnsResolveChoices, 53>},
    {51, 40, 52, BackPortedStep<38, 14, AddAgentRestartWaitTime, 52>},
    {50, 40, 51, BackPortedStep<38, 13, AddPolicyValidationAlarmRule, 51>},
    {49, 40, 50, BackPortedStep<38, 12, AddPolicyValidationEvent, 50>},
    {48, 40, 49, BackPortedStep<38, 11, ClearAgentTimeOfNodesWithoutAgent, 49>},
    {47, 40, 48, UpgradeFrom40_47To40_48},
    {46, 40, 47, UpgradeFrom40_46To40_47},
    {45, 40, 46, BackPortedStep<38, 10, AddLastKnownInterfaceStates, 46>},
    {44, 40, 45, UpgradeFrom40_44To40_45},
    {43, 40, 44, BackPortedStep<38, 9, DropJobHistoryRetentionSetting, 44>},
    {42, 40, 43, BackPortedStep<38, 8, AddRawValueCacheTimestamp, 43>},
    {41, 40, 42, BackPortedStep<38, 7, DropJobHistory, 42>},
    {40, 40, 41, BackPortedStep<38, 6, AddActionSnoozeTime, 41>},
    {39, 40, 40, BackPortedStep<38, 5, AddTunnelHostMismatchEvent, 40>},
    {38, 40, 39, BackPortedStep<38, 4, AddSshKeys, 39>},
    {37, 40, 38, BackPortedStep<38, 3, DropReportResults, 38>},
    {36, 40, 37, BackPortedStep<38, 2, DropReportNotifications, 37>},
    {35, 40, 38, UpgradeFrom40_35To40_38},
    {34, 40, 35, BackPortedStep<37, 6, AddUserContactDetails, 35>},
    {33, 40, 34, BackPortedStep<37, 5, AddSshPort, 34>},
    {32, 40, 33, BackPortedStep<37, 4, AddAutoBindSettings, 33>},
    {31, 40, 32, BackPortedStep<37, 3, Add8021xStatusPollSetting, 32>},
    {30, 40, 31, BackPortedStep<37, 2, MoveInstanceRetentionTime, 31>},
    {29, 40, 30, BackPortedStep<37, 1, AddClusterAutoAddEvents, 30>},
    {28, 40, 29, BackPortedStep<36, 17, AddLdapUserAuthMethod, 29>},
    {27, 40, 28, BackPortedStep<36, 16, AddWindowsEventStorageSwitch, 28>},
    {26, 40, 27, BackPortedStep<36, 15, RenameServerSettings, 27>},
    {25, 40, 26, BackPortedStep<36, 14, AddTargetGeolocationControl, 26>},
    {24, 40, 25, BackPortedStep<36, 13, AddDataCollectionTargets, 25>},
    {23, 40, 24, BackPortedStep<36, 12, AddGeolocationEventsAndAreas, 24>},
    {22, 40, 23, BackPortedStep<36, 11, AddSnmpEngineId, 23>},
    {21, 40, 22, BackPortedStep<36, 10, AddObjectCategories, 22>},
    {20, 40, 21, BackPortedStep<36, 9, RenameSyslogSettings, 21>},
    {19, 40, 20, BackPortedStep<36, 8, AddMobileDeviceMotion, 20>},
    {18, 40, 19, BackPortedStep<36, 7, AddMobileDeviceProtocol, 19>},
    {17, 40, 18, BackPortedStep<36, 6, AddWindowsEventLog, 18>},
    {16, 40, 17, BackPortedStep<36, 5, MoveTrapLoggingSettings, 17>},
    {15, 40, 16, BackPortedStep<36, 4, AddAgentCertMapping, 16>},
    {14, 40, 15, BackPortedStep<36, 3, DropCertificates, 15>},
    {13, 40, 14, UpgradeFrom40_13To40_14},
    {12, 40, 13, BackPortedStep<36, 1, AddNameOnMap, 13>},
    {11, 40, 12, BackPortedStep<35, 16, RenameTrapFloodEndedEvent, 12>},
    {10, 40, 11, BackPortedStep<35, 15, MoveInterfaceAliases, 11>},
    {9, 40, 10, UpgradeFrom40_9To40_10},
    {8, 40, 9, BackPortedStep<35, 14, AddBlockingTimerKey, 9>},
    {7, 40, 8, BackPortedStep<35, 13, DropDirectNotificationsSetting, 8>},
    {6, 40, 7, BackPortedStep<35, 12, AddCipVendorCode, 7>},
    {5, 40, 6, BackPortedStep<35, 11, AddEventProcessorSettings, 6>},
    {4, 40, 5, BackPortedStep<35, 10, ConvertGroupIdColumns, 5>},
    {3, 40, 4, UpgradeFrom40_3To40_4},
    {2, 40, 3, BackPortedStep<35, 8, RenameBeaconAndTrapSettings, 3>},
    {1, 40, 2, UpgradeFrom40_1To40_2},
    {0, 40, 1, BackPortedStep<35, 6, AddRoamingServerSetting, 1>},
};
} // namespace

bool UpgradeFromV40()
{
   // The number of rows is computed from the array, so a new step needs only its row. The target
   // minor of a row has to agree with what its function records: row 69 names 70, and
   // UpgradeFrom40_69To40_70 ends with RecordStepMinor(70). In rows with BackPortedStep the last
   // template argument repeats the target, as in row 87 with 88.
   return RunUpgradeSteps(40, s_major40Steps, sizeof(s_major40Steps) / sizeof(s_major40Steps[0]));
}
