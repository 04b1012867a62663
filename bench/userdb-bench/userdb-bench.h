// The user database's benchmarks, on a SQLite file made by the creation
// script in the benchmark's folder.
#pragma once

// UA-1: 100,000 tokens validated from 32 threads, beside a bare map lookup
// with one SHA-256 of a 16-byte block per validation; median of five
// alternating runs.
void RunTokenValidationBench();
