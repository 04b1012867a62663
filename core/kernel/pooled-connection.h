// A database connection for one scope: the caller's when given, otherwise
// one taken from the pool and given back at the end of the scope. A bounded
// one (AcquireWithin) is null when the pool gave none in time.
#pragma once

#include <ovdb.h>

struct AcquireWithin
{
   uint32_t milliseconds;
};

class PooledConnection
{
   db_handle_t *m_handle;
   bool m_pooled;

 public:
   explicit PooledConnection(db_handle_t *hdb = nullptr)
       : m_handle((hdb != nullptr) ? hdb : DBConnectionPoolAcquireConnection()), m_pooled(hdb == nullptr)
   {
   }
   explicit PooledConnection(AcquireWithin limit) : m_handle(DBConnectionPoolAcquireConnectionWithin(limit.milliseconds)), m_pooled(true) {}
   ~PooledConnection()
   {
      if (m_pooled && m_handle != nullptr)
         DBConnectionPoolReleaseConnection(m_handle);
   }
   PooledConnection(const PooledConnection &) = delete;
   PooledConnection &operator=(const PooledConnection &) = delete;

   db_handle_t *get() const { return m_handle; }
   operator db_handle_t *() const { return m_handle; }
};
