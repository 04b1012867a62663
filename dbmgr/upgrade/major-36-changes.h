// The changes that steps of major 36 make and steps of major 40 repeat for
// databases created at 40 that never passed through 36. Each is a list of
// guarded statements of the calling step, which records its own version.
#pragma once

bool AddNameOnMap();
// The setting with its four choices; the two majors describe it apart.
bool AddTunnelTlsSetting(const wchar_t *description);
bool DropCertificates();
bool AddAgentCertMapping();
// New names and restart flags of the SNMP trap logging settings.
bool MoveTrapLoggingSettings();
// The store of received Windows events, its retention setting and its indexes.
bool AddWindowsEventLog();
bool AddMobileDeviceProtocol();
// Speed, direction and altitude of mobile devices, not null.
bool AddMobileDeviceMotion();
// Dotted names of the syslog settings and the switch for storing messages.
bool RenameSyslogSettings();
// Object categories, their table and the right to manage them for the administrators.
bool AddObjectCategories();
bool AddSnmpEngineId();
// The geolocation events, the trap flood event names and the table of geographic areas.
bool AddGeolocationEventsAndAreas();
bool AddDataCollectionTargets();
// Geolocation control of the targets and the right that goes with it.
bool AddTargetGeolocationControl();
// Server settings moved to dotted names, their descriptions and choices.
bool RenameServerSettings();
bool AddWindowsEventStorageSwitch();
// The setting with its choices, and LDAP users authenticated by LDAP.
bool AddLdapUserAuthMethod();
