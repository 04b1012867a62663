// The server's configuration variables for web clients: the handlers, and
// what the reading and the changing side share.
#pragma once

#include "restapi.h"

int H_ServerConfigVariables(Context *context);
int H_ServerConfigVariableDetails(Context *context);
int H_ServerConfigVariableSet(Context *context);
int H_ServerConfigVariableReset(Context *context);
int H_ServerConfigVariableDelete(Context *context);

// Sizes of a name and a value with their terminator, as table config holds them.
constexpr size_t CONFIG_NAME_SIZE = 64;
constexpr size_t CONFIG_VALUE_SIZE = 2000;

enum class ConfigVariableVisibility
{
   NotFound,
   Hidden,
   Visible,
   DatabaseFailure
};

// What a change needs to know of a variable before it is made.
struct ConfigVariableState
{
   ConfigVariableVisibility visibility;
   // Its value is never shown nor audited (meaningful when found).
   bool secret;
};
ConfigVariableState GetConfigVariableState(const wchar_t *name);

// A variable of data type PASSWORD, or one the server keeps a secret
// whatever its type.
bool IsSecretConfigValue(const wchar_t *name, wchar_t dataType);

// The visible variable with its possible values as the 200 answer; 404
// when no visible variable has the name, 500 on a database failure.
int SendConfigVariable(Context *context, const wchar_t *name);

// The ":name" placeholder when it is a name a variable can have; else null
// with the 400 body set.
const wchar_t *GetConfigVariableName(Context *context);

// The 500 answer with the reason "Database failure".
int AnswerDatabaseFailure(Context *context);
