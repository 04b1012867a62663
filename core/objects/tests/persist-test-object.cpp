// The persistence tests' object, its common part filled away from every default and read back
// member by member, and their database helpers: the load's statement cache, saves in a
// transaction, row counts.
#include "persist-test-object.h"
#include "core-db-environment.h"

#include <ovgeolocation.h>
#include <ovcore-objects-module-data.h>

#include <algorithm>
#include <cmath>

namespace
{
// The signed 64-bit parameter holds every 32-bit value unchanged: 0x80000001 prints as 2147483649,
// not as a negative number. Values that use bit 63 have to be printed in another way.
std::wstring Number(int64_t value)
{
   return std::to_wstring(value);
}

std::wstring Text(const SharedString &value)
{
   return value.cstr();
}

// Coordinates are compared to four decimals, which is the precision of the test values, so tiny
// rounding differences in storage do not count.
std::wstring Location(const GeoLocation &location)
{
   wchar_t text[128];
   swprintf(text, 128, L"%d %.4f %.4f %d %lld", location.getType(), location.getLatitude(), location.getLongitude(), location.getAccuracy(),
            static_cast<long long>(location.getTimestamp()));
   return text;
}

// The separators keep the fields apart, so a value that comes back in the neighbouring field
// changes the text.
std::wstring PostalText(const PostalAddress &address)
{
   return std::wstring(address.getCountry().cstr()) + L"|" + address.getRegion().cstr() + L"|" + address.getCity().cstr() + L"|" +
          address.getDistrict().cstr() + L"|" + address.getStreetAddress().cstr() + L"|" + address.getPostcode().cstr();
}

// The context has to point to a std::wstring. Entries are appended in the order in which the list
// hands them over.
void AppendAccessEntry(uint32_t userId, uint64_t rights, void *context)
{
   *static_cast<std::wstring *>(context) += std::to_wstring(userId) + L":" + std::to_wstring(rights) + L";";
}
} // namespace

// Copies exactly four values from each array and sets no change bit, so the caller has to mark the
// properties before saving.
void StoredObject::setStatusBytes(const int32_t translation[4], const int32_t thresholds[4])
{
   std::copy(translation, translation + 4, m_statusTranslation);
   std::copy(thresholds, thresholds + 4, m_statusThresholds);
}

// The list is created on first use, and until then the pointer is null. Readers have to allow for
// both states.
void StoredObject::addTrustedObject(uint32_t objectId)
{
   if (m_trustedObjects == nullptr)
      m_trustedObjects = new IntegerArray<uint32_t>();
   m_trustedObjects->add(objectId);
}

void StoredObject::makeEmptyPortStopList()
{
   // Whatever list was there is freed first, and deleting a null pointer does nothing. The new
   // list makes the pointer non-null with zero entries, a state that none of the table's setters
   // produces.
   delete m_portStopList;
   m_portStopList = new StructArray<PortStopEntry>();
}

std::wstring StoredObject::accessListText() const
{
   std::wstring text;
   m_accessList.enumerateElements(AppendAccessEntry, &text);
   return text;
}

std::wstring StoredObject::customAttributesText() const
{
   // Entries are sorted because the order in which the map yields its keys is not part of what is
   // stored. Flags and source object are in the text too, so an attribute that keeps its value but
   // changes its origin is noticed.
   std::vector<std::wstring> entries;
   for (KeyValuePair<CustomAttribute> attribute : customAttributes)
      entries.push_back(std::wstring(attribute.key) + L"=" + attribute.value->value.cstr() + L"/" +
                        std::to_wstring(attribute.value->flags) + L"/" + std::to_wstring(attribute.value->sourceObject));
   std::sort(entries.begin(), entries.end());
   std::wstring text;
   for (const std::wstring &entry : entries)
      text += entry + L";";
   return text;
}

std::wstring StoredObject::urlsText() const
{
   // Unlike the attributes, the URLs are not sorted, so their order counts in the comparison.
   std::wstring text;
   for (int i = 0; i < m_urls.size(); i++)
   {
      const ObjectUrl *url = m_urls.get(i);
      text += std::to_wstring(url->getId()) + L" " + String(url->getUrl().c_str()).cstr() + L" " +
              String(url->getDescription().c_str()).cstr() + L";";
   }
   return text;
}

// Every value differs from the constructor's default, and the numbers use
// their top bits where the column is wider than a signed 32-bit integer.
// Attributes come first: setting one stamps the modification time.
const std::vector<StoredObject::Member> &StoredObject::Members()
{
   // Built once, on the first call, and shared by all tests. Each entry pairs a setter with a
   // reader that turns the same member into text. The lambdas are written inside a member
   // function, which gives them access to the protected fields of the object.
   static const std::vector<Member> members = {
      {"custom attributes",
       [](StoredObject &o)
       {
          // Three cases in one member: quotes inside a value, an empty value, and a value with a
          // flag and double quotes.
          o.setCustomAttribute(L"site", SharedString(L"north 'wing'"), 0, StateChange::SET);
          o.setCustomAttribute(L"$system", SharedString(L""), 0, StateChange::IGNORE);
          o.setCustomAttribute(L"config", SharedString(L"{\"a\":[1,2]}"), CAF_JSON, StateChange::IGNORE);
       },
       [](const StoredObject &o) { return o.customAttributesText(); }},
      {"name", [](StoredObject &o) { wcslcpy(o.name, L"Schränk «A» 'quoted'", NAME_SIZE); },
       [](const StoredObject &o) { return std::wstring(o.name); }},
      {"status", [](StoredObject &o) { o.m_status = STATUS_MAJOR; }, [](const StoredObject &o) { return Number(o.m_status); }},
      {"saved status", [](StoredObject &o) { o.m_savedStatus = STATUS_MAJOR; }, [](const StoredObject &o) { return Number(o.m_savedStatus); }},
      {"deleted", [](StoredObject &o) { o.m_isDeleted = true; }, [](const StoredObject &o) { return Number(o.m_isDeleted); }},
      {"inherit access rights", [](StoredObject &o) { o.m_inheritAccessRights = false; },
       [](const StoredObject &o) { return Number(o.m_inheritAccessRights); }},
      {"last modified", [](StoredObject &o) { o.m_lastModified = 3000000000; },
       [](const StoredObject &o) { return Number(o.m_lastModified.load()); }},
      {"calculation", [](StoredObject &o) { o.m_statusCalcAlg = 3; }, [](const StoredObject &o) { return Number(o.m_statusCalcAlg); }},
      {"propagation", [](StoredObject &o) { o.m_statusPropAlg = 4; }, [](const StoredObject &o) { return Number(o.m_statusPropAlg); }},
      {"fixed status", [](StoredObject &o) { o.m_fixedStatus = STATUS_CRITICAL; }, [](const StoredObject &o) { return Number(o.m_fixedStatus); }},
      {"shift", [](StoredObject &o) { o.m_statusShift = -2; }, [](const StoredObject &o) { return Number(o.m_statusShift); }},
      {"translation",
       [](StoredObject &o)
       {
          // Each default is replaced by a different digit, so two exchanged positions would be
          // noticed.
          int32_t values[4] = {4, 3, 2, 1};
          std::copy(values, values + 4, o.m_statusTranslation);
       },
       [](const StoredObject &o)
       {
          // Number() returns text, so the plus signs join and do not add: the values set above
          // read as "4321".
          return Number(o.m_statusTranslation[0]) + Number(o.m_statusTranslation[1]) + Number(o.m_statusTranslation[2]) +
                 Number(o.m_statusTranslation[3]);
       }},
      {"single threshold", [](StoredObject &o) { o.m_statusSingleThreshold = 33; },
       [](const StoredObject &o) { return Number(o.m_statusSingleThreshold); }},
      {"thresholds",
       [](StoredObject &o)
       {
          // All four values differ from the default of 50 and from one another.
          int32_t values[4] = {90, 70, 45, 5};
          std::copy(values, values + 4, o.m_statusThresholds);
       },
       [](const StoredObject &o)
       {
          // Commas are needed here because the values differ in length: "90,70,45,5" can be read
          // in one way only.
          return Number(o.m_statusThresholds[0]) + L"," + Number(o.m_statusThresholds[1]) + L"," + Number(o.m_statusThresholds[2]) + L"," +
                 Number(o.m_statusThresholds[3]);
       }},
      {"comments", [](StoredObject &o) { o.m_comments = SharedString(L"line 1\nline 2 — ünïcode 'quote'"); },
       [](const StoredObject &o) { return Text(o.m_comments); }},
      {"location", [](StoredObject &o) { o.m_geoLocation = GeoLocation(GL_GPS, 48.8566, -2.3522, 15, 1700000000); },
       [](const StoredObject &o) { return Location(o.m_geoLocation); }},
      {"guid", [](StoredObject &o) { o.guid = uuid::generate(); }, [](const StoredObject &o) { return std::wstring(o.guid.toString().cstr()); }},
      {"map image", [](StoredObject &o) { o.m_mapImage = uuid::generate(); },
       [](const StoredObject &o) { return std::wstring(o.m_mapImage.toString().cstr()); }},
      {"drill-down object", [](StoredObject &o) { o.m_drillDownObjectId = 77; },
       [](const StoredObject &o) { return Number(o.m_drillDownObjectId); }},
      {"postal address",
       [](StoredObject &o) { o.m_postalAddress = PostalAddress(L"Latvia", L"Vidzeme", L"Rīga", L"Centrs", L"Brīvības iela 1", L"LV-1010"); },
       [](const StoredObject &o) { return PostalText(o.m_postalAddress); }},
      {"maintenance event", [](StoredObject &o) { o.m_maintenanceEventId = 0xF000000000000001ull; },
       [](const StoredObject &o) { return std::to_wstring(o.m_maintenanceEventId); }},
      {"state before maintenance", [](StoredObject &o) { o.m_stateBeforeMaintenance = 0x80000003; },
       [](const StoredObject &o) { return Number(o.m_stateBeforeMaintenance); }},
      {"maintenance initiator", [](StoredObject &o) { o.m_maintenanceInitiator = 12; },
       [](const StoredObject &o) { return Number(o.m_maintenanceInitiator); }},
      {"state", [](StoredObject &o) { o.m_state = 0x80000002; }, [](const StoredObject &o) { return Number(o.m_state); }},
      {"saved state", [](StoredObject &o) { o.m_savedState = 0x80000002; }, [](const StoredObject &o) { return Number(o.m_savedState); }},
      {"flags", [](StoredObject &o) { o.m_flags = 0x80000001; }, [](const StoredObject &o) { return Number(o.m_flags); }},
      {"creation time", [](StoredObject &o) { o.m_creationTime = 1600000000; }, [](const StoredObject &o) { return Number(o.m_creationTime); }},
      {"alias", [](StoredObject &o) { o.m_alias = SharedString(L"core switch"); }, [](const StoredObject &o) { return Text(o.m_alias); }},
      {"name on map", [](StoredObject &o) { o.m_nameOnMap = SharedString(L"CS-1"); }, [](const StoredObject &o) { return Text(o.m_nameOnMap); }},
      {"category", [](StoredObject &o) { o.m_categoryId = 5; }, [](const StoredObject &o) { return Number(o.m_categoryId); }},
      {"comments source", [](StoredObject &o) { o.m_commentsSource = SharedString(L"# Source\n\n*markdown* 'text'"); },
       [](const StoredObject &o) { return Text(o.m_commentsSource); }},
      {"asset", [](StoredObject &o) { o.m_assetId = 4242; }, [](const StoredObject &o) { return Number(o.m_assetId); }},
      {"hidden", [](StoredObject &o) { o.m_isHidden = true; }, [](const StoredObject &o) { return Number(o.m_isHidden); }},
      {"AI hint", [](StoredObject &o) { o.m_aiHint = SharedString(L"the core switch of the north site"); },
       [](const StoredObject &o) { return Text(o.m_aiHint); }},
      {"access list",
       [](StoredObject &o)
       {
          // The second entry has a user id above the 16-bit range and rights with bit 63 set, so a
          // column or conversion that is too narrow alters it.
          o.m_accessList.addElement(1, 0x1, false);
          o.m_accessList.addElement(0x40000000, 0x8000000000000003ull, false);
       },
       [](const StoredObject &o) { return o.accessListText(); }},
      {"trusted objects",
       [](StoredObject &o)
       {
          o.addTrustedObject(31);
          o.addTrustedObject(32);
       },
       [](const StoredObject &o)
       {
          // A null list and an empty one both read as an empty string, so this comparison cannot
          // tell the two apart.
          std::wstring text;
          if (o.m_trustedObjects != nullptr)
             for (int i = 0; i < o.m_trustedObjects->size(); i++)
                text += Number(o.m_trustedObjects->get(i)) + L";";
          return text;
       }},
      {"dashboards",
       [](StoredObject &o)
       {
          // Appends to the list the object already has. Running the setters twice on one object
          // would double the entries, so they are meant for a new object.
          o.m_dashboards.add(501);
          o.m_dashboards.add(502);
       },
       [](const StoredObject &o)
       {
          std::wstring text;
          for (int i = 0; i < o.m_dashboards.size(); i++)
             text += Number(o.m_dashboards.get(i)) + L";";
          return text;
       }},
      {"URLs",
       [](StoredObject &o)
       {
          // The first URL mixes non-ASCII letters, an ampersand and quotes, and the second has an
          // empty description, which must come back as empty.
          o.m_urls.add(new ObjectUrl(1, "https://example.org/wiki?page=Śląsk&x='1'", "wiki — page"));
          o.m_urls.add(new ObjectUrl(2, "http://10.0.0.1/", ""));
       },
       [](const StoredObject &o) { return o.urlsText(); }},
      {"responsible users",
       [](StoredObject &o)
       {
          // Puts a new list in place without looking at an old one, so it expects an object that
          // has none yet.
          o.m_responsibleUsers = new StructArray<ResponsibleUser>();
          ResponsibleUser first = {7, L"primary"}, second = {0x40000002, L"l2 'on call'"};
          o.m_responsibleUsers->add(first);
          o.m_responsibleUsers->add(second);
       },
       [](const StoredObject &o)
       {
          std::wstring text;
          if (o.m_responsibleUsers != nullptr)
             for (int i = 0; i < o.m_responsibleUsers->size(); i++)
                text += Number(o.m_responsibleUsers->get(i)->userId) + L" " + o.m_responsibleUsers->get(i)->tag + L";";
          return text;
       }},
      {"port stop list",
       [](StoredObject &o)
       {
          o.m_portStopList = new StructArray<PortStopEntry>();
          // 65535 is the highest port number and would turn negative in a signed 16-bit column.
          // Both protocol letters occur, and the ports are not in ascending order.
          PortStopEntry first = {65535, 'T'}, second = {53, 'U'}, third = {22, 'T'};
          o.m_portStopList->add(first);
          o.m_portStopList->add(second);
          o.m_portStopList->add(third);
       },
       [](const StoredObject &o)
       {
          // A number joined with its protocol letter forms each entry, so the list set above reads
          // "65535T;53U;22T;" in the order of the list.
          std::wstring text;
          if (o.m_portStopList != nullptr)
             for (int i = 0; i < o.m_portStopList->size(); i++)
                text += Number(o.m_portStopList->get(i)->port) + static_cast<wchar_t>(o.m_portStopList->get(i)->protocol) + L";";
          return text;
       }},
   };
   return members;
}

StatementCache::~StatementCache()
{
   // The loads fill only the slots they need and the others stay null, so these are skipped. The
   // cache has to be destroyed before the connection on which its statements were prepared.
   for (db_statement_t *statement : slots)
      if (statement != nullptr)
         DBFreeStatement(statement);
}

// Gives the work one connection with an open transaction. A false from the work rolls everything
// back, and true is returned only if the commit succeeded too, so a caller that sees true knows
// the rows are stored.
static bool RunInTransaction(const std::function<bool(db_handle_t *)> &work)
{
   PooledConnection hdb;
   // No transaction was opened in this case, so there is nothing to roll back and the work is not
   // run.
   if (!DBBegin(hdb))
      return false;
   if (work(hdb))
      return DBCommit(hdb);
   DBRollback(hdb);
   return false;
}

bool SaveInTransaction(NetObj &object)
{
   // Capturing the object by reference is enough, because the work is finished before
   // RunInTransaction() returns.
   return RunInTransaction([&object](db_handle_t *hdb) { return object.saveToDatabase(hdb); });
}

bool DeleteInTransaction(NetObj &object)
{
   return RunInTransaction([&object](db_handle_t *hdb) { return object.deleteFromDatabase(hdb); });
}

int CountRows(const wchar_t *table, const wchar_t *column, uint32_t id)
{
   // Table and column names are put into the statement as they are, so they have to be fixed names
   // from the tests. A count gives one row even if nothing matches, so std::stoi receives "0" and
   // not an empty string.
   std::wstring query = std::wstring(L"SELECT count(*) FROM ") + table + L" WHERE " + column + L"=" + std::to_wstring(id);
   return std::stoi(QueryValue(query.c_str()));
}

std::wstring HexBytes(const uint8_t *bytes, size_t length)
{
   std::wstring text;
   // Room for two digits and the terminating null.
   wchar_t pair[3];
   for (size_t i = 0; i < length; i++)
   {
      // The width of two keeps a leading zero, so each byte takes exactly two characters: 0x00,
      // 0x1B, 0x05 becomes "001B05". A length of zero gives an empty string.
      swprintf(pair, 3, L"%02X", bytes[i]);
      text += pair;
   }
   return text;
}
