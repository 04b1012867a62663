// An installed software package of a node: read from its stored row or a row of the agent's
// package table, stored again, and ordered by name, user and version.
#include "ovcore-config-tools-software-package.h"

#include <ovdb.h>
#include <ovtable.h>

#include <cwchar>
#include <memory>

// Builds package records from a database row, read by column position, or from a table row, read
// by column name. Both ways fill the same members, from which the stored key, the bound parameters
// and the sort order are derived. The positions 0 to 7 read here match parameters 3 to 10 of
// saveToDatabase.
SoftwarePackage::SoftwarePackage(db_result_t *result, int row)
    : m_name(DBGetFieldAsString(result, row, 0)), m_version(DBGetFieldAsString(result, row, 1)),
      m_userName(DBGetFieldAsString(result, row, 2)), m_vendor(DBGetFieldAsString(result, row, 3)),
      m_installDate(static_cast<time_t>(DBGetFieldInt64(result, row, 4))), m_url(DBGetFieldAsString(result, row, 5)),
      m_description(DBGetFieldAsString(result, row, 6)), m_uninstallKey(DBGetFieldAsString(result, row, 7))
{
}

String SoftwarePackage::getPackageKey() const
{
   StringBuffer key;
   key.append(m_name).append(L'|').append(m_version).append(L'|').append(m_userName);
   // 319 is the sum of the column limits and two separators: 127 + 1 + 63 + 1 + 127. The cut falls
   // on the joined text, so a longer key loses its end, where the user name stands.
   return key.substring(0, 319);
}

bool SoftwarePackage::saveToDatabase(db_statement_t *statement) const
{
   // Parameter 1 is left to the caller. The key is a temporary that dies with this statement,
   // hence the transient binding; the members bound below outlive DBExecute.
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, getPackageKey().cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_name.cstr(), DB_BIND_STATIC, 127);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_version.cstr(), DB_BIND_STATIC, 63);
   DBBind(statement, 5, DB_SQLTYPE_VARCHAR, m_userName.cstr(), DB_BIND_STATIC, 127);
   DBBind(statement, 6, DB_SQLTYPE_VARCHAR, m_vendor.cstr(), DB_BIND_STATIC, 63);
   DBBind(statement, 7, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_installDate));
   DBBind(statement, 8, DB_SQLTYPE_VARCHAR, m_url.cstr(), DB_BIND_STATIC, 255);
   DBBind(statement, 9, DB_SQLTYPE_VARCHAR, m_description.cstr(), DB_BIND_STATIC, 255);
   DBBind(statement, 10, DB_SQLTYPE_VARCHAR, m_uninstallKey.cstr(), DB_BIND_STATIC, 255);
   return DBExecute(statement);
}

int CompareSoftwarePackages(const SoftwarePackage *a, const SoftwarePackage *b)
{
   int result = wcscmp(a->getName().cstr(), b->getName().cstr());
   if (result == 0)
      result = wcscmp(a->getUserName().cstr(), b->getUserName().cstr());
   // Versions compare as text, so "10" sorts before "9".
   return (result != 0) ? result : wcscmp(a->getVersion().cstr(), b->getVersion().cstr());
}

// The caller owns the returned object. Columns may come in any order and letter case, and unknown
// ones are ignored.
SoftwarePackage *SoftwarePackage::createFromTableRow(const Table &table, int row)
{
   auto package = std::unique_ptr<SoftwarePackage>(new SoftwarePackage());
   bool named = false;
   for (int column = 0; column < table.getNumColumns(); column++)
   {
      const wchar_t *columnName = table.getColumnName(column);
      const wchar_t *value = table.getAsString(row, column);
      if (!wcscasecmp(columnName, L"NAME"))
      {
         named = (value != nullptr);
         package->m_name = value;
      }
      else if (!wcscasecmp(columnName, L"VERSION"))
         package->m_version = value;
      else if (!wcscasecmp(columnName, L"VENDOR"))
         package->m_vendor = value;
      else if (!wcscasecmp(columnName, L"URL"))
         package->m_url = value;
      else if (!wcscasecmp(columnName, L"DESCRIPTION"))
         package->m_description = value;
      else if (!wcscasecmp(columnName, L"UNINSTALL_KEY"))
         package->m_uninstallKey = value;
      else if (!wcscasecmp(columnName, L"USER"))
         package->m_userName = value;
      else if (!wcscasecmp(columnName, L"DATE"))
         package->m_installDate = static_cast<time_t>(table.getAsUInt(row, column));
   }
   // A missing NAME column or a null cell ends here, and the unique_ptr frees the half-filled
   // package.
   if (!named)
      return nullptr;
   // The filler becomes part of the key too, as in name|unset|user.
   if (package->m_version.isEmpty())
      package->m_version = L"unset";
   return package.release();
}
