// The alarm summary e-mail: an XHTML table of the active alarms, mailed through the HTML mail
// channel to the configured recipients.
#include "ovcore-events-alarm-summary.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-nc.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-users.h"

#include <ovgeolocation.h>
#include <ovtext.h>
#include <ovuuid.h>

#include <ctime>

// Indexed by the alarm's severity, so the order of the entries matters. The cells hold finished
// markup and are appended without escaping.
static const wchar_t *const s_severityCells[] = {
    L"<td style=\"background:rgb(0, 192, 0)\">Normal</td>",    L"<td style=\"background:rgb(0, 255, 255)\">Warning</td>",
    L"<td style=\"background:rgb(231, 226, 0)\">Minor</td>",   L"<td style=\"background:rgb(255, 128, 0)\">Major</td>",
    L"<td style=\"background:rgb(192, 0, 0)\">Critical</td>",  L"<td style=\"background:rgb(0, 0, 128)\">Unknown</td>",
    L"<td style=\"background:darkred\">Terminate</td>",        L"<td style=\"background:green\">Resolve</td>",
};

// Indexed by the value of getStateCode(), so the order must follow the state codes.
static const wchar_t *const s_stateCells[] = {
    L"<td style=\"background:gold\">Outstanding</td>",
    L"<td style=\"background:yellow\">Acknowledged</td>",
    L"<td style=\"background:green\">Resolved</td>",
    L"<td style=\"background:darkred\">Terminated</td>",
};

// The nine titles must stay in the order in which AppendAlarmRow writes its cells, or the columns
// shift against their headings.
static const wchar_t *const s_headerCells[] = {L"Severity", L"State",     L"Source",         L"Message",    L"Count",
                                               L"HelpDesk ID", L"Ack/Resolved by", L"Created", L"Last change"};

// Replaces the five characters that have a meaning in markup, so that names and messages appear as
// plain text: a<b becomes a&lt;b. Each source character is read once, so the & of an inserted
// entity is not escaped again.
static void AppendEscaped(StringBuffer *out, const wchar_t *text)
{
   for (const wchar_t *p = text; *p != 0; p++)
   {
      switch (*p)
      {
      case L'&':
         out->append(L"&amp;");
         break;
      case L'<':
         out->append(L"&lt;");
         break;
      case L'>':
         out->append(L"&gt;");
         break;
      case L'"':
         out->append(L"&quot;");
         break;
      case L'\'':
         out->append(L"&apos;");
         break;
      default:
         out->append(*p);
         break;
      }
   }
}

static void AppendCell(StringBuffer *out, const wchar_t *text)
{
   out->append(L"<td>");
   AppendEscaped(out, text);
   out->append(L"</td>\n");
}

// An index outside the table gives an empty cell, which keeps the remaining cells of the row under
// their headings. With four states, 3 is the last valid index and 4 gives the empty cell.
static const wchar_t *Cell(const wchar_t *const *cells, size_t count, int index)
{
   return ((index >= 0) && (static_cast<size_t>(index) < count)) ? cells[index] : L"<td></td>";
}

static void AppendAlarmRow(StringBuffer *out, const Alarm &alarm, const NetObj &source)
{
   out->append(L"<tr>\n");
   out->append(Cell(s_severityCells, sizeof(s_severityCells) / sizeof(s_severityCells[0]), alarm.getCurrentSeverity()));
   out->append(Cell(s_stateCells, sizeof(s_stateCells) / sizeof(s_stateCells[0]), alarm.getStateCode()));
   AppendCell(out, source.getName());
   AppendCell(out, alarm.getMessage().cstr());
   AppendCell(out, std::to_wstring(alarm.getRepeatCount()).c_str());
   AppendCell(out, alarm.getHelpDeskRef().cstr());
   // Stays empty for alarms that are neither resolved nor acknowledged, which still get a cell. A
   // resolved alarm shows who resolved it, even if someone else acknowledged it before.
   wchar_t user[64] = L"";
   if (alarm.getStateCode() == ALARM_STATE_RESOLVED)
      ResolveUserId(alarm.getResolvedByUser(), user, true);
   else if (alarm.getStateCode() == ALARM_STATE_ACKNOWLEDGED)
      ResolveUserId(alarm.getAckByUser(), user, true);
   AppendCell(out, user);
   // One buffer serves both times, because AppendCell has copied the first text into the output
   // before the second call overwrites it.
   wchar_t time[TIMESTAMP_TEXT_SIZE];
   AppendCell(out, FormatTimestamp(static_cast<time_t>(alarm.getCreationTime()), time));
   AppendCell(out, FormatTimestamp(static_cast<time_t>(alarm.getLastChangeTime()), time));
   out->append(L"</tr>\n");
}

// Puts the page together from fixed markup and one row per alarm. Without alarms the result is
// still a complete page, with only the heading row in its table.
String BuildAlarmSummaryEmail()
{
   StringBuffer body;
   body.append(L"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
               L"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n");
   body.append(L"<html xmlns=\"http://www.w3.org/1999/xhtml\">\n");
   body.append(L"<head>\n<meta charset=\"UTF-8\">\n<meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\">\n");
   body.append(L"<style>\ntable, th, td {\nborder: 1px solid black;\n}\n</style>\n</head>\n<body>\n");
   body.append(L"<table style=\"width:100%\">\n<tr>\n");
   for (const wchar_t *header : s_headerCells)
      body.append(L"<th>").append(header).append(L"</th>\n");
   body.append(L"</tr>\n");

   for (const std::unique_ptr<Alarm> &alarm : GetAlarms(0, false))
   {
      std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
      // The row needs the name of the source object, so alarms whose object is not found are left
      // out of the table.
      if (source != nullptr)
         AppendAlarmRow(&body, *alarm, *source);
   }
   body.append(L"</table></body></html>");
   return body;
}

// The task's parameters are ignored: channel and recipients are read from the configuration on
// every run, so changed settings apply to the next mail.
void SendAlarmSummaryEmailTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   String body = BuildAlarmSummaryEmail();
   wchar_t now[TIMESTAMP_TEXT_SIZE];
   wchar_t subject[64];
   swprintf(subject, 64, L"Orvane Alarm Summary for %ls", FormatTimestamp(time(nullptr), now));
   wchar_t channel[64];
   ConfigReadStr(L"DefaultNotificationChannel.SMTP.Html", channel, 64, L"SMTP-HTML");
   // This form of ConfigReadStr returns allocated memory, unlike the one above that fills a
   // buffer, so it is freed after the notification call.
   wchar_t *recipients = ConfigReadStr(L"Alarms.SummaryEmail.Recipients", L"");
   SendNotification(channel, recipients, subject, body.cstr(), 0, 0, uuid::NULL_UUID, nullptr, false, GeoLocation());
   MemFree(recipients);
}
