// What data collection offers events below it: the items events name and
// the SQL request queue for the alarms' rows. Installed once at start-up,
// before events flow.
#pragma once

void ConnectEventsToDataCollection();
