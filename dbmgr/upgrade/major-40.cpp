// Dispatcher of the schema upgrades of major version 40 and its steps to
// 40.12: the changes of major 35 for databases created at 40 that never
// passed through it, and the move of the server's own SMTP settings into two
// notification channels.
#include "../dbmgr.h"
#include "major-35-changes.h"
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
   static const wchar_t *const oldSettings[] = {L"SMTP.Server", L"SMTP.LocalHostName", L"SMTP.FromName", L"SMTP.FromAddr",
                                                L"SMTP.RetryCount", L"SMTP.Port", L"MailEncoding"};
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

// In table order, newest first; the first row of a minor wins.
const UpgradeStep s_major40Steps[] = {
    {11, 40, 12, UpgradeFrom40_11To40_12}, {10, 40, 11, UpgradeFrom40_10To40_11}, {9, 40, 10, UpgradeFrom40_9To40_10},
    {8, 40, 9, UpgradeFrom40_8To40_9},     {7, 40, 8, UpgradeFrom40_7To40_8},     {6, 40, 7, UpgradeFrom40_6To40_7},
    {5, 40, 6, UpgradeFrom40_5To40_6},     {4, 40, 5, UpgradeFrom40_4To40_5},     {3, 40, 4, UpgradeFrom40_3To40_4},
    {2, 40, 3, UpgradeFrom40_2To40_3},     {1, 40, 2, UpgradeFrom40_1To40_2},     {0, 40, 1, UpgradeFrom40_0To40_1},
};
} // namespace

bool UpgradeFromV40()
{
   return RunUpgradeSteps(40, s_major40Steps, sizeof(s_major40Steps) / sizeof(s_major40Steps[0]));
}
