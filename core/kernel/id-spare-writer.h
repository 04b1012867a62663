// The thread that stores the high-water marks of spare identifier blocks,
// so that a group's ids go on from its spare, without a write of their own,
// while a save holds the database's write turn and waits for a lock the
// thread taking the id holds.
//
// Thread-safety: any thread. One thread of its own, started by the first
// request, runs the requests one at a time, holding none of its own locks
// while it runs one; a group asked for again while still waiting is asked
// for once. The state lives for the whole process, never destroyed: a
// process that ends without StopSpareWriter (a tool, a test) leaves the
// thread waiting on it.
#pragma once

// Has ReserveSpareBlock(group) run on the writer's thread soon; nothing once
// the writer has stopped. Returns at once: it may be called with the
// group's counter locked.
void AskSpareWriter(int group);
// Returns once every request made before has run, or the writer stopped.
void SettleSpareWriter();
// Drops the requests that wait, lets the one running finish and ends the
// thread; later requests are dropped, so nothing is written after it.
void StopSpareWriter();

// Supplied by the identifier table: stores the mark of the group's spare
// block, with the group's counter unlocked while the write waits.
void ReserveSpareBlock(int group);
