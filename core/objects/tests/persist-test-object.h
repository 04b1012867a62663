// A server object whose common part a test fills and reads back member by
// member, and the database helpers of the persistence tests: a statement
// cache as the tree load hands it out, saves in a transaction as the syncer
// runs them, and row counts.
#pragma once

#include "netobj-test-object.h"

#include <ovcore-objects-load-slots.h>
#include <ovdb.h>

#include <functional>
#include <string>
#include <vector>

class StoredObject : public TestObject
{
 public:
   StoredObject(uint32_t objectId, const wchar_t *objectName, int objectClass = OBJECT_GENERIC)
       : TestObject(objectId, objectName, objectClass)
   {
   }

   // One member of the common part: how a test sets a value other than the
   // default, and its text for comparison.
   struct Member
   {
      const char *name;
      std::function<void(StoredObject &)> set;
      std::function<std::wstring(const StoredObject &)> text;
   };
   static const std::vector<Member> &Members();

   void markModified(uint32_t bits) { m_modified.fetch_or(bits); }
   void clearModified() { m_modified = 0; }
   void setStatus(int32_t status) { m_status = status; }
   time_t lastModified() const { return m_lastModified.load(); }
   void setStatusBytes(const int32_t translation[4], const int32_t thresholds[4]);
   std::vector<int32_t> statusTranslation() const { return {m_statusTranslation, m_statusTranslation + 4}; }
   std::vector<int32_t> statusThresholds() const { return {m_statusThresholds, m_statusThresholds + 4}; }
   void setAiHint(const wchar_t *hint) { m_aiHint = SharedString(hint); }
   const wchar_t *aiHint() const { return m_aiHint.cstr(); }
   void addTrustedObject(uint32_t objectId);
   // An empty list that exists, as after its last entry was removed.
   void makeEmptyPortStopList();
   void addUrl(uint32_t urlId, const char *url) { m_urls.add(new ObjectUrl(urlId, url, "")); }
   void setAccess(uint32_t userId, uint64_t rights) { m_accessList.addElement(userId, rights, false); }
   // "user:rights" entries in list order.
   std::wstring accessListText() const;
   std::wstring customAttributesText() const;
   std::wstring urlsText() const;
   bool isLinkedTo(uint32_t objectId) const { return isDirectParent(objectId) || isDirectChild(objectId); }
};

// The slots of the tree load's statement cache, freed at the end.
struct StatementCache
{
   db_statement_t *slots[LOAD_SLOT_COUNT] = {};
   ~StatementCache();
};

// A pooled connection for the length of a test step.
class PooledConnection
{
 public:
   PooledConnection() : m_hdb(DBConnectionPoolAcquireConnection()) {}
   ~PooledConnection() { DBConnectionPoolReleaseConnection(m_hdb); }
   PooledConnection(const PooledConnection &) = delete;
   PooledConnection &operator=(const PooledConnection &) = delete;
   operator db_handle_t *() const { return m_hdb; }

 private:
   db_handle_t *m_hdb;
};

// Runs the object's save in one transaction, committed when it succeeds.
bool SaveInTransaction(NetObj &object);
bool DeleteInTransaction(NetObj &object);
// Rows of the table whose column holds the identifier.
int CountRows(const wchar_t *table, const wchar_t *column, uint32_t id);
// Bytes as upper-case hexadecimal digits.
std::wstring HexBytes(const uint8_t *bytes, size_t length);
