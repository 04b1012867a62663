// An object's save as the syncer runs it, with its transaction begun before
// a rival thread acts, so that the save holds the database's write
// transaction (on SQLite, the process's one write turn) while the rival asks
// for ids; the object's rows are written once the rival has gone to sleep,
// as it does waiting for the write turn, or has finished. A rival that waits
// for the turn while it holds a lock the save takes (an object's item or
// check list) stalls both until SQLite's busy time-out, unless its id
// comes from its group's spare block.
#pragma once

#include "../id-spare-writer.h"
#include "wait-until.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-objects-netobj.h>
#include <ovdb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

// Long enough for a loaded machine, far below the busy time-out a stall lasts.
inline constexpr uint32_t RIVAL_TIMEOUT_MS = 10000;

// From the kernel's line for the thread: its state follows the name in
// parentheses, which may itself hold any character.
inline bool ThreadIsAsleep(pid_t tid)
{
   std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
   std::stringstream text;
   text << file.rdbuf();
   std::string line = text.str();
   size_t nameEnd = line.rfind(')');
   return (nameEnd != std::string::npos) && (nameEnd + 2 < line.size()) && (line[nameEnd + 2] == 'S');
}

// The group's block in use left without an id and its spare stored, as a
// group whose ids come slower than the spare's write finds it: the next id
// comes from the spare. The first id after a start stores a block of a
// hundred and asks for the spare.
inline void OnlyTheSpareLeft(int group)
{
   ASSERT_TRUE(InitIdTable());
   for (int i = 0; i < 100; i++)
      ASSERT_NE(CreateUniqueId(group), 0u);
   SettleSpareWriter();
}

// Whether the rival finished while the save stood open.
inline bool RivalFinishesBesideOpenSave(NetObj &object, const std::function<void()> &rival)
{
   std::atomic<bool> begun{false};
   std::atomic<pid_t> rivalTid{0};
   std::atomic<bool> finished{false};
   std::thread saver(
       [&]
       {
          db_handle_t *hdb = DBConnectionPoolAcquireConnection();
          bool inTransaction = DBBegin(hdb);
          EXPECT_TRUE(inTransaction);
          begun = true;
          EXPECT_TRUE(WaitUntil([&] { return finished || ((rivalTid != 0) && ThreadIsAsleep(rivalTid)); }, RIVAL_TIMEOUT_MS));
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
          rivalTid = gettid();
          rival();
          finished = true;
       });
   bool inTime = WaitUntil([&] { return finished.load(); }, RIVAL_TIMEOUT_MS);
   actor.join();
   saver.join();
   return inTime;
}
