// Bulk messages of cached values over one link with the real database
// writers storing them on PostgreSQL, beside a COPY of the same rows
// through raw libpq; prints the rates and their ratio (goal: at least 0.5
// of the COPY's rate) for the default writer and for its parallel mode
// ("DBWriter.InsertParallelismDegree" 2 and 4, and 4 with two preparation
// threads).
#pragma once

class TestAgent;

void RunWriterCase(TestAgent &agent, int repetitions, int messages, int *nodeCounter);
