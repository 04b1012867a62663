// The alarm summary e-mail: an HTML table of every active alarm, queued to
// each recipient of "Alarms.SummaryEmail.Recipients" on the HTML mail
// channel ("DefaultNotificationChannel.SMTP.Html"). The task that runs it
// follows its settings in the configuration tools.
//
// Thread-safety: any thread (the scheduler's); it works on copies of the
// alarms.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ovstring.h>

// The mail body: the header row and one row per alarm whose source object
// still exists, every text cell XML-escaped.
String BuildAlarmSummaryEmail();
// Scheduled task handler "Alarms.SendSummaryEmail"; its parameters are not used.
void SendAlarmSummaryEmailTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
