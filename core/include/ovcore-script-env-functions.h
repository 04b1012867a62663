// The script functions the script environment itself gives the server's
// function sets (ovcore-server-script-functions.h): country and currency
// codes, configuration variables, the server's node identifier, markdown
// comments, the poller trace and SQL queries.
//
// Thread-safety: the handlers run on the thread of the VM that calls them.
#pragma once

class OVSL_Value;
class OVSL_VM;

// Country and currency codes and configuration variables.
int F_CountryAlphaCode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CountryName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CurrencyAlphaCode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CurrencyExponent(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CurrencyName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetConfigurationVariable(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The server's node, markdown comments, the poller trace and the SQL set's
// SQLQuery.
int F_GetServerNodeId(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_IsMarkdownComment(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_PollerTrace(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SQLQuery(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
