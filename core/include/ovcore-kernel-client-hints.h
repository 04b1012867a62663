// Client configuration hints: the settings a client receives at login, made
// of every configuration variable whose name starts with "Client." and every
// custom attribute of the logged-in user with that prefix, the prefix
// removed.
//
// Thread-safety: any thread. The user attribute source is set once during
// start-up by the users subsystem; until then only variables are sent.
#pragma once

#include <ovtypes.h>

class OVCPMessage;
typedef struct json_t json_t;

// Calls the callback for each custom attribute of the user; value may be null.
typedef void (*UserAttributeEnumerator)(uint32_t userId, void (*callback)(const wchar_t *name, const wchar_t *value, void *context),
                                        void *context);
void SetUserAttributeEnumerator(UserAttributeEnumerator enumerator);

// Name/value pairs from VID_LIST_BASE up and their number in
// VID_CONFIG_HINT_COUNT; a name present in both sources is sent twice, the
// user attribute last.
void GetClientConfigurationHints(OVCPMessage *msg, uint32_t userId);
// A new object (the caller's) with one string member per hint; a user
// attribute replaces a variable of the same name.
json_t *GetClientConfigurationHintsAsJson(uint32_t userId);
