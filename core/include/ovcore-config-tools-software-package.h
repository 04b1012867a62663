// One installed software package of a node, as its software inventory keeps
// it: made from a stored software_inventory row and stored the same way. The
// node keeps its packages sorted by CompareSoftwarePackages.
//
// Read from a row of the agent's package table, and compared between two
// inventories (CalculatePackageChanges).
//
// A package has no lock of its own; its node guards its list.
#pragma once

#include <ovarray.h>
#include <ovstring.h>

#include <ctime>

struct db_result_t;
struct db_statement_t;
class OVCPMessage;
class Table;
typedef struct json_t json_t;

// What the last comparison found of a package.
#define PACKAGE_CHANGE_NONE 0
#define PACKAGE_CHANGE_ADDED 1
#define PACKAGE_CHANGE_UPDATED 2
#define PACKAGE_CHANGE_REMOVED 3

class SoftwarePackage
{
 public:
   // A row of "SELECT name,version,user_name,vendor,install_date,url,
   // description,uninstall_key FROM software_inventory".
   SoftwarePackage(db_result_t *result, int row);
   // From a row of the agent's table (columns NAME, VERSION, VENDOR, URL,
   // DESCRIPTION, UNINSTALL_KEY, USER and DATE in any letter case); null
   // when the row has no name. A missing or empty version is "unset".
   static SoftwarePackage *createFromTableRow(const Table &table, int row);

   const String &getName() const { return m_name; }
   const String &getVersion() const { return m_version; }
   // Empty for a package installed for all users.
   const String &getUserName() const { return m_userName; }
   const String &getVendor() const { return m_vendor; }
   time_t getInstallDate() const { return m_installDate; }
   const String &getUrl() const { return m_url; }
   const String &getDescription() const { return m_description; }
   const String &getUninstallKey() const { return m_uninstallKey; }
   int32_t getChangeCode() const { return m_changeCode; }
   void setChangeCode(int32_t changeCode) { m_changeCode = changeCode; }

   // "name|version|user", cut to the 319 characters of package_id.
   String getPackageKey() const;
   // Binds parameters 2 to 10 of "INSERT INTO software_inventory (node_id,
   // package_id,name,version,user_name,vendor,install_date,url,description,
   // uninstall_key) VALUES (?,...)" (texts cut to their columns) and runs
   // it; the caller binds node_id. Whether the row went in.
   bool saveToDatabase(db_statement_t *statement) const;
   // Eight fields from baseId on: name, version, vendor, date, URL,
   // description, uninstall key, user.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // New for the caller; an empty text is null.
   json_t *toJson() const;

 private:
   String m_name;
   String m_version;
   String m_userName;
   String m_vendor;
   time_t m_installDate = 0;
   String m_url;
   String m_description;
   String m_uninstallKey;
   int32_t m_changeCode = PACKAGE_CHANGE_NONE;

   SoftwarePackage() = default;
};

// By name, then user name, then version.
int CompareSoftwarePackages(const SoftwarePackage *a, const SoftwarePackage *b);

// The differences between two lists sorted by CompareSoftwarePackages, each
// with its change code set on the package itself, in a list that owns none
// of them: removals and updated pairs (the new version, then the old one)
// in the old list's order, then the new packages in the new list's order.
ObjectArray<SoftwarePackage> *CalculatePackageChanges(ObjectArray<SoftwarePackage> *oldList, ObjectArray<SoftwarePackage> *newList);
