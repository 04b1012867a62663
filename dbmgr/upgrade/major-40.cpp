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
#include "major-40-late.h"
#include "major-40-last.h"
#include "major-40-middle.h"
#include "major-40-services.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom40_0To40_1()
{
   return RunBackPortedWork(35, 6, AddRoamingServerSetting) && RecordStepMinor(1);
}

bool UpgradeFrom40_1To40_2()
{
   return RunBackPortedWork(35, 7, [] { return AddTunnelHookScripts(L"Hook::OpenBoundTunnel", L"Hook::OpenUnboundTunnel"); }) &&
          RecordStepMinor(2);
}

bool UpgradeFrom40_2To40_3()
{
   return RunBackPortedWork(35, 8, RenameBeaconAndTrapSettings) && RecordStepMinor(3);
}

bool UpgradeFrom40_3To40_4()
{
   return RunBackPortedWork(35, 9, [] { return AddTrapFloodDetection(false); }) && RecordStepMinor(4);
}

bool UpgradeFrom40_4To40_5()
{
   return RunBackPortedWork(35, 10, ConvertGroupIdColumns) && RecordStepMinor(5);
}

bool UpgradeFrom40_5To40_6()
{
   return RunBackPortedWork(35, 11, AddEventProcessorSettings) && RecordStepMinor(6);
}

bool UpgradeFrom40_6To40_7()
{
   return RunBackPortedWork(35, 12, AddCipVendorCode) && RecordStepMinor(7);
}

bool UpgradeFrom40_7To40_8()
{
   return RunBackPortedWork(35, 13, DropDirectNotificationsSetting) && RecordStepMinor(8);
}

bool UpgradeFrom40_8To40_9()
{
   return RunBackPortedWork(35, 14, AddBlockingTimerKey) && RecordStepMinor(9);
}

// The server's own SMTP settings, each its default where it is missing.
struct SmtpSettings
{
   wchar_t server[256];
   wchar_t localHostName[256];
   wchar_t fromName[256];
   wchar_t fromAddress[256];
   wchar_t encoding[256];
   uint32_t retryCount;
   uint16_t port;
};

SmtpSettings ReadSmtpSettings()
{
   SmtpSettings settings;
   DBMgrConfigReadStr(L"SMTP.Server", settings.server, 256, L"localhost");
   DBMgrConfigReadStr(L"SMTP.LocalHostName", settings.localHostName, 256, L"");
   DBMgrConfigReadStr(L"SMTP.FromName", settings.fromName, 256, L"Orvane Server");
   DBMgrConfigReadStr(L"SMTP.FromAddr", settings.fromAddress, 256, L"orvane@localhost");
   DBMgrConfigReadStr(L"MailEncoding", settings.encoding, 256, L"utf8");
   settings.retryCount = DBMgrConfigReadUInt32(L"SMTP.RetryCount", 1);
   settings.port = static_cast<uint16_t>(DBMgrConfigReadUInt32(L"SMTP.Port", 25));
   return settings;
}

// The channel's configuration text, cut to the 1024 characters it may hold.
String SmtpChannelConfiguration(const SmtpSettings &settings, bool html)
{
   String text = String::format(L"Server=%ls\r\nRetryCount=%u\r\nPort=%hu\r\nLocalHostName=%ls\r\nFromName=%ls\r\nFromAddr=%ls\r\n"
                                L"MailEncoding=%ls\r\nIsHTML=%ls",
                                settings.server, settings.retryCount, settings.port, settings.localHostName, settings.fromName,
                                settings.fromAddress, settings.encoding, html ? L"yes" : L"no");
   return text.left(1023);
}

bool InsertSmtpChannels(const SmtpSettings &settings)
{
   db_statement_t *insert =
       PrepareForStep(L"INSERT INTO notification_channels (name,driver_name,description,configuration) VALUES (?,'SMTP',?,?)", true);
   if (insert == nullptr)
      return g_ignoreErrors;
   struct Channel
   {
      const wchar_t *name;
      const wchar_t *description;
      bool html;
   };
   const Channel channels[] = {{L"SMTP-Text", L"Default SMTP text channel (automatically migrated)", false},
                               {L"SMTP-HTML", L"Default SMTP HTML channel (automatically migrated)", true}};
   bool goesOn = true;
   for (const Channel &channel : channels)
   {
      if (!goesOn)
         break;
      String configuration = SmtpChannelConfiguration(settings, channel.html);
      DBBind(insert, 1, DB_SQLTYPE_VARCHAR, channel.name, DB_BIND_STATIC);
      DBBind(insert, 2, DB_SQLTYPE_VARCHAR, channel.description, DB_BIND_STATIC);
      DBBind(insert, 3, DB_SQLTYPE_TEXT, configuration.cstr(), DB_BIND_STATIC);
      goesOn = ExecuteForStep(insert) || g_ignoreErrors;
   }
   DBFreeStatement(insert);
   return goesOn;
}

bool UpgradeFrom40_9To40_10()
{
   if (!RunStepQuery(L"UPDATE event_cfg SET event_name='SYS_NOTIFICATION_FAILURE',message='Unable to send notification using notification "
                     L"channel %1 to %2',description='Generated when server is unable to send notification.\r\nParameters:\r\n   1) "
                     L"Notification channel name\r\n   2) Recipient address\r\n   3) Notification subject\r\n   4) Notification "
                     L"message' WHERE event_code=22") ||
       !CreateStepVariables({{L"DefaultNotificationChannel.SMTP.Html", L"SMTP-HTML", 'S', nullptr, false,
                              L"Default notification channel for SMTP HTML formatted messages"},
                             {L"DefaultNotificationChannel.SMTP.Text", L"SMTP-Text", 'S', nullptr, false,
                              L"Default notification channel for SMTP Text formatted messages"}}))
      return false;
   if (!InsertSmtpChannels(ReadSmtpSettings()))
      return false;
   static const wchar_t *const oldSettings[] = {L"SMTP.Server",     L"SMTP.LocalHostName", L"SMTP.FromName", L"SMTP.FromAddr",
                                                L"SMTP.RetryCount", L"SMTP.Port",          L"MailEncoding"};
   for (const wchar_t *name : oldSettings)
   {
      if (!RunStepQuery(String::format(L"DELETE FROM config WHERE var_name='%ls'", name).cstr()))
         return false;
   }
   return RunStepQuery(L"UPDATE actions SET action_type=3,channel_name='SMTP-Text' WHERE action_type=2") && RecordStepMinor(10);
}

bool UpgradeFrom40_10To40_11()
{
   return RunBackPortedWork(35, 15, MoveInterfaceAliases) && RecordStepMinor(11);
}

bool UpgradeFrom40_11To40_12()
{
   return RunBackPortedWork(35, 16, RenameTrapFloodEndedEvent) && RecordStepMinor(12);
}

bool UpgradeFrom40_12To40_13()
{
   return RunBackPortedWork(36, 1, AddNameOnMap) && RecordStepMinor(13);
}

bool UpgradeFrom40_13To40_14()
{
   return RunBackPortedWork(36, 2,
                            [] { return AddTunnelTlsSetting(L"Minimal version of TLS protocol used on agent tunnel connection"); }) &&
          RecordStepMinor(14);
}

bool UpgradeFrom40_14To40_15()
{
   return RunBackPortedWork(36, 3, DropCertificates) && RecordStepMinor(15);
}

bool UpgradeFrom40_15To40_16()
{
   return RunBackPortedWork(36, 4, AddAgentCertMapping) && RecordStepMinor(16);
}

bool UpgradeFrom40_16To40_17()
{
   return RunBackPortedWork(36, 5, MoveTrapLoggingSettings) && RecordStepMinor(17);
}

bool UpgradeFrom40_17To40_18()
{
   return RunBackPortedWork(36, 6, AddWindowsEventLog) && RecordStepMinor(18);
}

bool UpgradeFrom40_18To40_19()
{
   return RunBackPortedWork(36, 7, AddMobileDeviceProtocol) && RecordStepMinor(19);
}

bool UpgradeFrom40_19To40_20()
{
   return RunBackPortedWork(36, 8, AddMobileDeviceMotion) && RecordStepMinor(20);
}

bool UpgradeFrom40_20To40_21()
{
   return RunBackPortedWork(36, 9, RenameSyslogSettings) && RecordStepMinor(21);
}

bool UpgradeFrom40_21To40_22()
{
   return RunBackPortedWork(36, 10, AddObjectCategories) && RecordStepMinor(22);
}

bool UpgradeFrom40_22To40_23()
{
   return RunBackPortedWork(36, 11, AddSnmpEngineId) && RecordStepMinor(23);
}

bool UpgradeFrom40_23To40_24()
{
   return RunBackPortedWork(36, 12, AddGeolocationEventsAndAreas) && RecordStepMinor(24);
}

bool UpgradeFrom40_24To40_25()
{
   return RunBackPortedWork(36, 13, AddDataCollectionTargets) && RecordStepMinor(25);
}

bool UpgradeFrom40_25To40_26()
{
   return RunBackPortedWork(36, 14, AddTargetGeolocationControl) && RecordStepMinor(26);
}

bool UpgradeFrom40_26To40_27()
{
   return RunBackPortedWork(36, 15, RenameServerSettings) && RecordStepMinor(27);
}

bool UpgradeFrom40_27To40_28()
{
   return RunBackPortedWork(36, 16, AddWindowsEventStorageSwitch) && RecordStepMinor(28);
}

bool UpgradeFrom40_28To40_29()
{
   return RunBackPortedWork(36, 17, AddLdapUserAuthMethod) && RecordStepMinor(29);
}

bool UpgradeFrom40_29To40_30()
{
   return RunBackPortedWork(37, 1, AddClusterAutoAddEvents) && RecordStepMinor(30);
}

bool UpgradeFrom40_30To40_31()
{
   return RunBackPortedWork(37, 2, MoveInstanceRetentionTime) && RecordStepMinor(31);
}

bool UpgradeFrom40_31To40_32()
{
   return RunBackPortedWork(37, 3, Add8021xStatusPollSetting) && RecordStepMinor(32);
}

bool UpgradeFrom40_32To40_33()
{
   return RunBackPortedWork(37, 4, AddAutoBindSettings) && RecordStepMinor(33);
}

bool UpgradeFrom40_33To40_34()
{
   return RunBackPortedWork(37, 5, AddSshPort) && RecordStepMinor(34);
}

bool UpgradeFrom40_34To40_35()
{
   return RunBackPortedWork(37, 6, AddUserContactDetails) && RecordStepMinor(35);
}

// The drops of 40.36 and 40.37 stay with databases that stand there.
bool UpgradeFrom40_35To40_38()
{
   return RunBackPortedWork(38, 1, DropSchedulerAndReportTables, 3) && RecordStepMinor(38);
}

bool UpgradeFrom40_36To40_37()
{
   return RunBackPortedWork(38, 2, DropReportNotifications) && RecordStepMinor(37);
}

bool UpgradeFrom40_37To40_38()
{
   return RunBackPortedWork(38, 3, DropReportResults) && RecordStepMinor(38);
}

bool UpgradeFrom40_38To40_39()
{
   return RunBackPortedWork(38, 4, AddSshKeys) && RecordStepMinor(39);
}

bool UpgradeFrom40_39To40_40()
{
   return RunBackPortedWork(38, 5, AddTunnelHostMismatchEvent) && RecordStepMinor(40);
}

bool UpgradeFrom40_40To40_41()
{
   return RunBackPortedWork(38, 6, AddActionSnoozeTime) && RecordStepMinor(41);
}

bool UpgradeFrom40_41To40_42()
{
   return RunBackPortedWork(38, 7, DropJobHistory) && RecordStepMinor(42);
}

bool UpgradeFrom40_42To40_43()
{
   return RunBackPortedWork(38, 8, AddRawValueCacheTimestamp) && RecordStepMinor(43);
}

bool UpgradeFrom40_43To40_44()
{
   return RunBackPortedWork(38, 9, DropJobHistoryRetentionSetting) && RecordStepMinor(44);
}

bool UpgradeFrom40_44To40_45()
{
   return CreateStepVariables({{L"AuditLog.External.UseUTF8", L"0", 'B', nullptr, false, L"Changes audit log encoding to UTF-8"}}) &&
          RecordStepMinor(45);
}

bool UpgradeFrom40_45To40_46()
{
   return RunBackPortedWork(38, 10, AddLastKnownInterfaceStates) && RecordStepMinor(46);
}

// Other flag bits of those subnets are cleared, as the server reads the flag alone.
bool UpgradeFrom40_46To40_47()
{
   return RunStepQuery(L"UPDATE object_properties SET flags=65536 WHERE object_id IN (SELECT id FROM subnets WHERE synthetic_mask > 0)") &&
          DropStepColumn(L"subnets", L"synthetic_mask") && RecordStepMinor(47);
}

// In table order, newest first; the first row of a minor wins.
const UpgradeStep s_major40Steps[] = {
    {103, 41, 0, UpgradeFrom40_103To41_0},   {102, 40, 103, UpgradeFrom40_102To40_103}, {101, 40, 102, UpgradeFrom40_101To40_102},
    {100, 40, 101, UpgradeFrom40_100To40_101}, {99, 40, 100, UpgradeFrom40_99To40_100},  {98, 40, 99, UpgradeFrom40_98To40_99},
    {97, 40, 98, UpgradeFrom40_97To40_98},     {96, 40, 97, UpgradeFrom40_96To40_97},    {95, 40, 96, UpgradeFrom40_95To40_96},
    {94, 40, 95, UpgradeFrom40_94To40_95},     {93, 40, 94, UpgradeFrom40_93To40_94},    {92, 40, 93, UpgradeFrom40_92To40_93},
    {91, 40, 92, UpgradeFrom40_91To40_92},     {90, 40, 91, UpgradeFrom40_90To40_91},    {89, 40, 90, UpgradeFrom40_89To40_90},
    {88, 40, 89, UpgradeFrom40_88To40_89},
    {87, 40, 88, UpgradeFrom40_87To40_88}, {86, 40, 87, UpgradeFrom40_86To40_87}, {85, 40, 86, UpgradeFrom40_85To40_86},
    {84, 40, 85, UpgradeFrom40_84To40_85}, {83, 40, 84, UpgradeFrom40_83To40_84}, {82, 40, 83, UpgradeFrom40_82To40_83},
    {81, 40, 82, UpgradeFrom40_81To40_82}, {80, 40, 81, UpgradeFrom40_80To40_81}, {79, 40, 80, UpgradeFrom40_79To40_80},
    {78, 40, 79, UpgradeFrom40_78To40_79}, {77, 40, 78, UpgradeFrom40_77To40_78}, {76, 40, 77, UpgradeFrom40_76To40_77},
    {75, 40, 76, UpgradeFrom40_75To40_76}, {74, 40, 75, UpgradeFrom40_74To40_75}, {73, 40, 74, UpgradeFrom40_73To40_74},
    {72, 40, 73, UpgradeFrom40_72To40_73}, {71, 40, 72, UpgradeFrom40_71To40_72}, {70, 40, 71, UpgradeFrom40_70To40_71},
    {69, 40, 70, UpgradeFrom40_69To40_70},
    {68, 40, 69, UpgradeFrom40_68To40_69}, {67, 40, 68, UpgradeFrom40_67To40_68}, {66, 40, 67, UpgradeFrom40_66To40_67},
    {65, 40, 66, UpgradeFrom40_65To40_66}, {64, 40, 65, UpgradeFrom40_64To40_65}, {63, 40, 64, UpgradeFrom40_63To40_64},
    {62, 40, 63, UpgradeFrom40_62To40_63}, {61, 40, 62, UpgradeFrom40_61To40_62}, {60, 40, 61, UpgradeFrom40_60To40_61},
    {59, 40, 60, UpgradeFrom40_59To40_60}, {58, 40, 59, UpgradeFrom40_58To40_59}, {57, 40, 58, UpgradeFrom40_57To40_58},
    {56, 40, 57, UpgradeFrom40_56To40_57}, {55, 40, 56, UpgradeFrom40_55To40_56}, {54, 40, 55, UpgradeFrom40_54To40_55},
    {53, 40, 54, UpgradeFrom40_53To40_54}, {52, 40, 53, UpgradeFrom40_52To40_53}, {51, 40, 52, UpgradeFrom40_51To40_52},
    {50, 40, 51, UpgradeFrom40_50To40_51}, {49, 40, 50, UpgradeFrom40_49To40_50}, {48, 40, 49, UpgradeFrom40_48To40_49},
    {47, 40, 48, UpgradeFrom40_47To40_48},
    {46, 40, 47, UpgradeFrom40_46To40_47}, {45, 40, 46, UpgradeFrom40_45To40_46}, {44, 40, 45, UpgradeFrom40_44To40_45},
    {43, 40, 44, UpgradeFrom40_43To40_44}, {42, 40, 43, UpgradeFrom40_42To40_43}, {41, 40, 42, UpgradeFrom40_41To40_42},
    {40, 40, 41, UpgradeFrom40_40To40_41}, {39, 40, 40, UpgradeFrom40_39To40_40}, {38, 40, 39, UpgradeFrom40_38To40_39},
    {37, 40, 38, UpgradeFrom40_37To40_38}, {36, 40, 37, UpgradeFrom40_36To40_37}, {35, 40, 38, UpgradeFrom40_35To40_38},
    {34, 40, 35, UpgradeFrom40_34To40_35}, {33, 40, 34, UpgradeFrom40_33To40_34}, {32, 40, 33, UpgradeFrom40_32To40_33},
    {31, 40, 32, UpgradeFrom40_31To40_32}, {30, 40, 31, UpgradeFrom40_30To40_31}, {29, 40, 30, UpgradeFrom40_29To40_30},
    {28, 40, 29, UpgradeFrom40_28To40_29}, {27, 40, 28, UpgradeFrom40_27To40_28}, {26, 40, 27, UpgradeFrom40_26To40_27},
    {25, 40, 26, UpgradeFrom40_25To40_26}, {24, 40, 25, UpgradeFrom40_24To40_25}, {23, 40, 24, UpgradeFrom40_23To40_24},
    {22, 40, 23, UpgradeFrom40_22To40_23}, {21, 40, 22, UpgradeFrom40_21To40_22}, {20, 40, 21, UpgradeFrom40_20To40_21},
    {19, 40, 20, UpgradeFrom40_19To40_20}, {18, 40, 19, UpgradeFrom40_18To40_19}, {17, 40, 18, UpgradeFrom40_17To40_18},
    {16, 40, 17, UpgradeFrom40_16To40_17}, {15, 40, 16, UpgradeFrom40_15To40_16}, {14, 40, 15, UpgradeFrom40_14To40_15},
    {13, 40, 14, UpgradeFrom40_13To40_14}, {12, 40, 13, UpgradeFrom40_12To40_13}, {11, 40, 12, UpgradeFrom40_11To40_12},
    {10, 40, 11, UpgradeFrom40_10To40_11}, {9, 40, 10, UpgradeFrom40_9To40_10},   {8, 40, 9, UpgradeFrom40_8To40_9},
    {7, 40, 8, UpgradeFrom40_7To40_8},     {6, 40, 7, UpgradeFrom40_6To40_7},     {5, 40, 6, UpgradeFrom40_5To40_6},
    {4, 40, 5, UpgradeFrom40_4To40_5},     {3, 40, 4, UpgradeFrom40_3To40_4},     {2, 40, 3, UpgradeFrom40_2To40_3},
    {1, 40, 2, UpgradeFrom40_1To40_2},     {0, 40, 1, UpgradeFrom40_0To40_1},
};
} // namespace

bool UpgradeFromV40()
{
   return RunUpgradeSteps(40, s_major40Steps, sizeof(s_major40Steps) / sizeof(s_major40Steps[0]));
}
