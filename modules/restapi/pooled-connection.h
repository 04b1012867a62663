// A connection of the database pool held for the handler's scope, so that
// every way out of the handler gives it back before the answer goes.
#pragma once

#include <ovdb.h>

class PooledConnection
{
 public:
   PooledConnection() : m_handle(DBConnectionPoolAcquireConnection()) {}
   ~PooledConnection() { DBConnectionPoolReleaseConnection(m_handle); }
   PooledConnection(const PooledConnection &) = delete;
   PooledConnection &operator=(const PooledConnection &) = delete;
   operator db_handle_t *() const { return m_handle; }

 private:
   db_handle_t *m_handle;
};
