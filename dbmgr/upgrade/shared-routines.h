// Routines that the upgrade steps of more than one major version call.
// They run on g_dbHandle inside the calling step's transaction and under its
// statement guard.
#pragma once

#include <ovdb.h>
#include <ovstring.h>
#include <initializer_list>

// Rewrites certificate mapping data that holds a PKCS#1 RSA public key in
// hexadecimal into the key's fingerprint: SHA-256 of its DER
// SubjectPublicKeyInfo as 64 upper-case hexadecimal digits, the text the
// server computes for a key. The select gives the object id in column 0 and
// the data in column 1; the update takes the new data (bound with sqlType,
// DB_SQLTYPE_VARCHAR or DB_SQLTYPE_TEXT) and the id. NULL and blank data,
// and data that already is a fingerprint, stay as they are. Data that does
// not convert is reported with the kind word ("node", "user") and the id
// and becomes NULL. False when the select, the prepare or an update fails
// (an update's failure only without -X).
bool ConvertPublicKeyMappings(const wchar_t *selectQuery, const wchar_t *updateStatement, int sqlType, const wchar_t *kind);

// Rewrites every user-group identifier of the old form (bit 31 set) stored
// in the column into the current form: the low 30 bits with bit 30 set.
// Identifiers without bit 31 stay, so a second run changes nothing. False
// when the rewrite fails (the SQL helper prints it). Table and column are
// names from the steps' own code.
bool ConvertGroupIdColumn(const wchar_t *table, const wchar_t *column);

// The maintenance journal and the certificate action log gain their indexes
// and the log's timestamp column its new name. On TimescaleDB both tables
// are built anew as hypertables, the old ones keep their rows under the
// suffix "_v43_9", and the background upgrade that moves the rows back is
// registered; the work fails when that registration fails, since without
// it the rows would never move. Then creates
// "CertificateActionLog.RetentionTime".
bool UpgradeJournalAndCertificateLog();

// Event templates 145 to 147, about responsible users added to, removed
// from or changed on an object (severity 0, flags 0).
bool CreateResponsibleUserEvents();

// Rebuilds network_map_links with a link number (1 upwards across all maps,
// in read order) and the colour and colour source that each link's XML data
// gives (0 where it gives none). The old table is dropped only when every
// link was copied; otherwise false, even under -X, and it stays.
bool RebuildNetworkMapLinks();

// The address of the system's own map tile server, which the upgrades make
// the default of the tile server setting.
extern const wchar_t *const SYSTEM_TILE_SERVER_URL;

// Makes the system's own tile server the default of the named setting; the
// value an operator set stays.
bool SetTileServerDefault(const wchar_t *variableName);

// The work of 62.46 to 62.47, which 70.56 to 70.57 repeats as a back-port:
// "Jira.VerifyPeer", the tile server default, and the stored "XMPP.Port"
// values gone.
bool AddJiraPeerCheckAndTileServerDefault();

// A tunnel event's description: the first line, "Parameters:", the seven
// tunnel parameters and then the extra parameter lines, joined by CR LF.
String TunnelEventDescription(const wchar_t *firstLine, std::initializer_list<const wchar_t *> extraLines);

// Event 92 for an unbound tunnel left idle, the three "AgentTunnels" settings
// with the choices of the timeout action, and the node origin in the
// description of event 1.
bool CreateUnboundTunnelEventAndSettings();

// Events 94 and 95 for a tunnel opened and closed.
bool CreateTunnelOpenAndClosedEvents();

// The descriptions of events 92, 94 and 95 name the agent ID, and event 96
// for an agent ID that does not match at bind exists.
bool NameAgentIdInTunnelEvents();

// A built-in account an upgrade adds; its texts come from the steps' own code.
struct PasswordlessAccount
{
   const wchar_t *name;
   const wchar_t *description;
   const wchar_t *systemAccess; // the rights as a decimal number
   int flags;
   int tfaGraceLogins; // -1 where the table has no such column yet
};

// Inserts the account with the next free id and "$$" as its password, which
// no password matches. The id is 0 when the step went on under -X without it.
bool InsertPasswordlessAccount(const PasswordlessAccount &account, int32_t *id);

// The responsible users' escalation levels become the tags "level<n>" in a
// column of their own, and the tags in use are the allowed ones (the list
// bound, as the levels are stored text).
bool MoveEscalationLevelsToTags();
