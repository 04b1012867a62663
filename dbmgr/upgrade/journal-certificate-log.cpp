// The indexes of the maintenance journal and the certificate action log, and
// on TimescaleDB their rebuild as hypertables, as two majors' steps do them.
#include "../dbmgr.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// Both branches of the upgrade need these indexes. On TimescaleDB they are made on the new, still
// empty maintenance_journal, after the old table has given up its name.
bool CreateJournalIndexes()
{
   return RunStepQuery(L"CREATE INDEX idx_maintjrn_creation_time ON maintenance_journal(creation_time)") &&
          RunStepQuery(L"CREATE INDEX idx_maintjrn_object_id ON maintenance_journal(object_id)");
}

// The index needs the column under the name operation_timestamp, so it comes after the rename in
// one branch and after the new table in the other.
bool CreateCertificateLogIndex()
{
   return RunStepQuery(L"CREATE INDEX idx_cert_action_log_timestamp ON certificate_action_log(operation_timestamp)");
}

bool RebuildAsHypertables()
{
   // The old tables keep their rows under the "_v43_9" names and nothing is copied here; the last
   // call registers 43.9 as an online upgrade once both new tables stand. The time column is part
   // of both primary keys because TimescaleDB wants the partitioning column in every unique index.
   // create_hypertable is called without migrate_data, so it has to meet an empty table. A chunk
   // spans 86400 seconds, one day.
   return RunStepQuery(L"ALTER TABLE maintenance_journal RENAME TO maintenance_journal_v43_9") &&
          CreateStepTable(L"CREATE TABLE maintenance_journal (record_id integer not null, object_id integer not null, author integer not null, "
                          L"last_edited_by integer not null, description $SQL:TEXT null, creation_time timestamptz not null, "
                          L"modification_time timestamptz not null, PRIMARY KEY(record_id,creation_time))") &&
          CreateJournalIndexes() &&
          RunStepQuery(L"SELECT create_hypertable('maintenance_journal', 'creation_time', chunk_time_interval => interval '86400 seconds')") &&
          RunStepQuery(L"ALTER TABLE certificate_action_log RENAME TO certificate_action_log_v43_9") &&
          CreateStepTable(L"CREATE TABLE certificate_action_log (record_id integer not null, operation_timestamp timestamptz not null, "
                          L"operation integer not null, user_id integer not null, node_id integer not null, node_guid varchar(36) null, "
                          L"cert_type integer not null, subject varchar(36) null, serial integer null, "
                          L"PRIMARY KEY(record_id,operation_timestamp))") &&
          CreateCertificateLogIndex() &&
          RunStepQuery(L"SELECT create_hypertable('certificate_action_log', 'operation_timestamp', chunk_time_interval => interval '86400 "
                       L"seconds')") &&
          RunUnderSavepoint([] { return RegisterOnlineUpgrade(43, 9); });
}
} // namespace

bool UpgradeJournalAndCertificateLog()
{
   // Outside TimescaleDB the tables stay in place with their rows, and just the timestamp column
   // gets its new name before it is indexed.
   bool indexed = (g_dbSyntax == DB_SYNTAX_TSDB)
                      ? RebuildAsHypertables()
                      : CreateJournalIndexes() &&
                            RenameStepColumn(L"certificate_action_log", L"timestamp", L"operation_timestamp") &&
                            CreateCertificateLogIndex();
   // The retention setting is created for both branches, but not when the indexing or the rebuild
   // failed.
   return indexed && CreateStepVariables({{L"CertificateActionLog.RetentionTime", L"370", 'I', L"days", false,
                                           L"Retention time in days for certificate action log. All records older than specified will be "
                                           L"deleted by housekeeping process."}});
}
