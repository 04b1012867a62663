// Forgetting every identifier counter, as a new process starts: for the
// tests of what a server that ended without saving its counters finds when
// it starts again, once the spare marks asked for are stored. Not for the
// server itself, whose counters only grow.
#pragma once

void ForgetIdCounters();
