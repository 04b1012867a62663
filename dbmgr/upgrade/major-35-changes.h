// The changes that steps of major 35 make and steps of major 40 repeat for
// databases created at 40 that never passed through 35. Each is a list of
// guarded statements of the calling step, which records its own version.
#pragma once

bool AddRoamingServerSetting();
// The two tunnel hooks as script 23 and script 24: script 23 documents the
// tunnel only, script 24 the node it was bound to as well; the two majors
// give them their names the other way round.
bool AddTunnelHookScripts(const wchar_t *script23Name, const wchar_t *script24Name);
// New names and descriptions of the beacon, SNMP trap and related settings.
bool RenameBeaconAndTrapSettings();
// Its settings and its two events; forceDurationUpdate rewrites a duration setting already there.
bool AddTrapFloodDetection(bool forceDurationUpdate);
// User-group identifiers in their current form in the ten tables that hold them.
bool ConvertGroupIdColumns();
bool AddEventProcessorSettings();
bool AddCipVendorCode();
bool DropDirectNotificationsSetting();
bool AddBlockingTimerKey();
// The interface alias in the common object properties.
bool MoveInterfaceAliases();
bool RenameTrapFloodEndedEvent();
