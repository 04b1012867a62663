// The database server's clock as SQL text, per dialect: the lease and the
// journal compare and stamp with it, never with a node's own clock.
#include <ovcore-kernel-ha.h>

#include <ovdb.h>

const wchar_t *HAGetDBTimeExpression(int syntax)
{
   switch (syntax)
   {
      case DB_SYNTAX_MYSQL:
         return L"UNIX_TIMESTAMP()";
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
         return L"CAST(EXTRACT(EPOCH FROM now()) AS bigint)";
      case DB_SYNTAX_MSSQL:
         return L"DATEDIFF_BIG(SECOND, '19700101', SYSUTCDATETIME())";
      case DB_SYNTAX_ORACLE:
         return L"TRUNC((CAST(SYS_EXTRACT_UTC(SYSTIMESTAMP) AS DATE) - DATE '1970-01-01') * 86400)";
      case DB_SYNTAX_DB2:
         return L"(DAYS(CURRENT TIMESTAMP - CURRENT TIMEZONE) - 719163) * 86400 + MIDNIGHT_SECONDS(CURRENT TIMESTAMP - CURRENT TIMEZONE)";
      default:
         return nullptr;
   }
}
