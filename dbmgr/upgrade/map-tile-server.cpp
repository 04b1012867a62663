// The system's own map tile server as the upgrades make it the default of the
// tile server setting, one address for every major that does so.
#include "shared-routines.h"
#include "step-helpers.h"

const wchar_t *const SYSTEM_TILE_SERVER_URL = L"https://tile.orvane.org/osm/";

bool SetTileServerDefault(const wchar_t *variableName)
{
   return RunBoundStatement(L"UPDATE config SET default_value=? WHERE var_name=?", [variableName](db_statement_t *statement) {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, SYSTEM_TILE_SERVER_URL, DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, variableName, DB_BIND_STATIC);
   });
}

bool AddJiraPeerCheckAndTileServerDefault()
{
   return CreateStepVariables({{L"Jira.VerifyPeer", L"1", 'B', nullptr, false, L"Enable/disable peer certificate verification."}}) &&
          SetTileServerDefault(L"Client.TileServerURL") && RunStepQuery(L"DELETE FROM config_values WHERE var_name='XMPP.Port'");
}
