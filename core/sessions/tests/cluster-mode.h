// Turns the high-availability cluster mode on or off from a test, as the
// configuration file's CLUSTER section would. Cluster mode is refused on
// SQLite, so the syntax reads PostgreSQL only while the section is loaded.
#pragma once

#include "ha-config.h"

#include <ovcore-kernel-ha.h>

#include <ovconfig.h>
#include <ovdb.h>

#include <gtest/gtest.h>

#include <string>

inline void EnterClusterMode(bool on)
{
   Config file;
   std::string text = on ? "[server]\n[CLUSTER]\nClusterMode = yes\n" : "[server]\n";
   ASSERT_TRUE(file.loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, false));
   g_dbSyntax = on ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
   bool loaded = HALoadConfigFrom(file);
   g_dbSyntax = DB_SYNTAX_SQLITE;
   ASSERT_TRUE(loaded);
   ASSERT_EQ(HAIsClusterMode(), on);
}
