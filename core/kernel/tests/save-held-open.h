// An object's save as the syncer runs it, with its transaction begun before
// a rival thread acts, so that the save holds the database's write
// transaction (on SQLite, the process's one write turn) while the rival asks
// for ids; the object's rows are written once the rival is under way. A
// rival that waits for the write turn while it holds a lock the save takes
// (an object's item or check list) stalls both until SQLite's busy time-out.
#pragma once

#include "wait-until.h"

#include <ovcore-objects-netobj.h>
#include <ovdb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

// Long enough for a loaded machine, far below the busy time-out a stall lasts.
inline constexpr uint32_t RIVAL_TIMEOUT_MS = 10000;

// Whether the rival finished while the save stood open. underWay tells
// when the rival has reached the step that asks for an id.
inline bool RivalFinishesBesideOpenSave(NetObj &object, const std::function<void()> &rival, const std::function<bool()> &underWay)
{
   std::atomic<bool> begun{false};
   std::atomic<bool> finished{false};
   std::thread saver(
       [&]
       {
          db_handle_t *hdb = DBConnectionPoolAcquireConnection();
          bool inTransaction = DBBegin(hdb);
          EXPECT_TRUE(inTransaction);
          begun = true;
          EXPECT_TRUE(WaitUntil(underWay, RIVAL_TIMEOUT_MS));
          uint32_t savedFlags = object.beginSave();
          if (inTransaction && object.saveToDatabase(hdb) && DBCommit(hdb))
             object.endSave(savedFlags);
          else if (inTransaction)
             DBRollback(hdb);
          DBConnectionPoolReleaseConnection(hdb);
       });
   EXPECT_TRUE(WaitUntil([&] { return begun.load(); }, RIVAL_TIMEOUT_MS));
   std::thread actor(
       [&]
       {
          rival();
          finished = true;
       });
   bool inTime = WaitUntil([&] { return finished.load(); }, RIVAL_TIMEOUT_MS);
   actor.join();
   saver.join();
   return inTime;
}
