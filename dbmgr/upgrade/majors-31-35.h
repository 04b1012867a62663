// Changes that a step of majors 31 to 35 makes and a later step of these
// majors repeats for databases whose earlier major ended before it. Each is
// a list of guarded statements of the calling step.
#pragma once

// on_startup of user agent notifications, '0' and not null.
bool AddUserAgentNotificationStartupFlag();
// The metadata flag that has the server prune custom attributes once.
bool AddPruneCustomAttributesFlag();
// The interlock between the data writer and the housekeeper with its
// choices, and the LDAP name of the user delete action's choices.
bool AddHouseKeeperInterlockSetting();
// The first free item identifier and the list of items waiting for deletion.
bool AddDciDeleteList();
// The keys (id, zone) of the SNMP credential tables and the shared secrets,
// dropped and added again.
bool ReplaceCredentialKeys();
