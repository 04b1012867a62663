// One installed software package of a node, as its software inventory keeps
// it: made from a stored software_inventory row and stored the same way. The
// node keeps its packages sorted by CompareSoftwarePackages.
//
// So far only what node persistence needs: reading the packages from an
// agent's table and the change list between two inventories come with the
// inventory poll.
//
// A package has no lock of its own; its node guards its list.
#pragma once

#include <ovstring.h>

#include <ctime>

struct db_result_t;
struct db_statement_t;

class SoftwarePackage
{
 public:
   // A row of "SELECT name,version,user_name,vendor,install_date,url,
   // description,uninstall_key FROM software_inventory".
   SoftwarePackage(db_result_t *result, int row);

   const String &getName() const { return m_name; }
   const String &getVersion() const { return m_version; }
   // Empty for a package installed for all users.
   const String &getUserName() const { return m_userName; }

   // Binds parameters 2 to 10 of "INSERT INTO software_inventory (node_id,
   // package_id,name,version,user_name,vendor,install_date,url,description,
   // uninstall_key) VALUES (?,...)"; the caller binds node_id and runs it.
   void bindTo(db_statement_t *statement, uint32_t packageId) const;

 private:
   String m_name;
   String m_version;
   String m_userName;
   String m_vendor;
   time_t m_installDate = 0;
   String m_url;
   String m_description;
   String m_uninstallKey;
};

// By name, then user name, then version.
int CompareSoftwarePackages(const SoftwarePackage *a, const SoftwarePackage *b);
