// The old single SMS driver (a library file name and one configuration
// string in that driver's own format) as a notification channel: the
// channel driver name and a configuration text of name=value lines.
#pragma once

#include <ovstring.h>

struct NotificationChannelSettings
{
   String driverName;
   String configuration; // empty where the channel driver takes none
};

// Runs no SQL and cannot fail: a driver the conversion does not know keeps
// its base name and its configuration as they were.
NotificationChannelSettings ConvertSMSDriverConfiguration(const String &driver, const String &configuration);
