// The changes that steps of major 39 make and steps of major 40 repeat for
// databases created at 40 that never passed through 39. Each is a list of
// guarded statements of the calling step, which records its own version.
#pragma once

bool AddObjectQueries();
// The ZeroMQ subscriptions, dropped only where the existence check says the table is there.
bool DropZmqSubscriptions();
// The input fields of object tools become those of any owner, marked by a category.
bool GeneralizeInputFields();
// Each field's password check moves from its XML configuration into a flag, and the configuration goes.
bool AddInputFieldFlags();
bool AddGeolocationHistoryRetention();
// Two more LDAP mappings, four mapping variables renamed, and the synchronization hook script.
bool AddLdapMappingsAndSyncHook();
// The event and its alarm rule.
bool AddDuplicateMacAddressEvent();
bool AddDeletedMapNodes();
// Both logs are made anew, empty (hypertables on TimescaleDB), with their retention settings.
bool ReplaceNotificationAndActionLogs();
bool DropStatusPollType();
bool AddResponsibleUserEscalationLevel();
bool AddObjectRegionAndDistrict();
// The packages already stored are agent installers.
bool AddAgentPackageTypeAndCommand();
