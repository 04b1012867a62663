// Rows of certificate_action_log: every agent certificate issued or revoked.
// A failed write is not the caller's concern; the certificate stands.
#include "ovcore-security-ca.h"

#include <ovdb.h>
#include <ovtls-certificate.h>

#include <openssl/x509.h>

#include <atomic>
#include <ctime>

// Writes the audit rows and numbers them from a counter in memory. InitCertificateActionLog has to
// run before the first row is logged, since it lifts the counter from 0 to the highest stored
// record_id; otherwise numbers already in the table would be handed out again. The overload taking
// an X509 extracts subject and serial and leaves the insert to the other one.
static std::atomic<int32_t> s_lastRecordId{0};

void InitCertificateActionLog()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT max(record_id) FROM certificate_action_log");
   if ((result != nullptr) && (DBGetNumRows(result) > 0))
      s_lastRecordId = DBGetFieldInt32(result, 0, 0);
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
}

void LogCertificateAction(int operation, uint32_t userId, uint32_t nodeId, const uuid &nodeGuid, int certificateType,
                          const wchar_t *subject, int64_t serial)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The two statements differ only in to_timestamp around the second value. Their nine
   // placeholders stand in the same order, so one set of binds serves both.
   db_statement_t *statement = DBPrepare(
       hdb, (g_dbSyntax == DB_SYNTAX_TSDB) ? L"INSERT INTO certificate_action_log (record_id,operation_timestamp,operation,user_id,node_id,"
                                             L"node_guid,cert_type,subject,serial) VALUES (?,to_timestamp(?),?,?,?,?,?,?,?)"
                                           : L"INSERT INTO certificate_action_log (record_id,operation_timestamp,operation,user_id,node_id,"
                                             L"node_guid,cert_type,subject,serial) VALUES (?,?,?,?,?,?,?,?,?)");
   // When the prepare fails the row is skipped and no number is used up; the connection goes back
   // to the pool either way.
   if (statement != nullptr)
   {
      // The atomic increment gives concurrent callers different numbers: with 41 as the highest
      // stored id, the next two rows get 42 and 43.
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(++s_lastRecordId));
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(time(nullptr)));
      DBBind(statement, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(operation));
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, userId);
      DBBind(statement, 5, DB_SQLTYPE_INTEGER, nodeId);
      DBBind(statement, 6, DB_SQLTYPE_VARCHAR, nodeGuid);
      DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(certificateType));
      DBBind(statement, 8, DB_SQLTYPE_VARCHAR, subject, DB_BIND_STATIC, 255);
      DBBind(statement, 9, DB_SQLTYPE_BIGINT, serial);
      DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

void LogCertificateAction(int operation, uint32_t userId, uint32_t nodeId, const uuid &nodeGuid, int certificateType, X509 *certificate)
{
   // Serials of other issuers may not fit; they are logged as 0.
   int64_t serial = 0;
   if (ASN1_INTEGER_get_int64(&serial, X509_get0_serialNumber(certificate)) != 1)
      serial = 0;
   // The subject string is a temporary that lives until this call has returned, so it stays valid
   // while the other overload binds and executes.
   LogCertificateAction(operation, userId, nodeId, nodeGuid, certificateType, GetCertificateSubjectString(certificate), serial);
}
