// The pooled connection a write of a configuration variable runs on. Its
// callers answer someone waiting (the web API, the client protocol, the
// console), who must hear that the database is gone rather than wait for
// it to come back: taking the connection and restoring a lost one are each
// bounded by CONFIG_WRITE_WAIT_MS. One scope, one thread.
#pragma once

#include "ovcore-kernel-configvars.h"
#include "pooled-connection.h"

class SettingWriteConnection
{
   DBReconnectLimit m_limit{CONFIG_WRITE_WAIT_MS};
   PooledConnection m_db{AcquireWithin{CONFIG_WRITE_WAIT_MS}};

 public:
   // Null when the pool gave no connection within the bound.
   db_handle_t *get() const { return m_db.get(); }
};
