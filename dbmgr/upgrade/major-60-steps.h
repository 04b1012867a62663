// The steps of major version 60, each named by the versions it joins. The
// dispatcher's table (major-60.cpp) lists them; steps 60.0 to 60.18 live in
// major-60-early.cpp, the others in major-60-late.cpp.
#pragma once

#define MAJOR_60_STEP(from, to) bool UpgradeFrom60_##from##To60_##to();
MAJOR_60_STEP(0, 1)
MAJOR_60_STEP(1, 2)
MAJOR_60_STEP(2, 3)
MAJOR_60_STEP(3, 4)
MAJOR_60_STEP(4, 5)
MAJOR_60_STEP(5, 6)
MAJOR_60_STEP(6, 7)
MAJOR_60_STEP(7, 8)
MAJOR_60_STEP(8, 9)
MAJOR_60_STEP(9, 10)
MAJOR_60_STEP(10, 11)
MAJOR_60_STEP(11, 12)
MAJOR_60_STEP(12, 13)
MAJOR_60_STEP(13, 14)
MAJOR_60_STEP(14, 15)
MAJOR_60_STEP(15, 16)
MAJOR_60_STEP(16, 17)
MAJOR_60_STEP(17, 18)
MAJOR_60_STEP(18, 19)
MAJOR_60_STEP(19, 20)
MAJOR_60_STEP(20, 21)
MAJOR_60_STEP(21, 22)
MAJOR_60_STEP(22, 23)
MAJOR_60_STEP(23, 24)
MAJOR_60_STEP(24, 25)
MAJOR_60_STEP(25, 26)
MAJOR_60_STEP(26, 27)
MAJOR_60_STEP(27, 28)
MAJOR_60_STEP(28, 29)
MAJOR_60_STEP(29, 30)
MAJOR_60_STEP(30, 31)
MAJOR_60_STEP(31, 32)
MAJOR_60_STEP(32, 33)
MAJOR_60_STEP(33, 34)
MAJOR_60_STEP(34, 35)
MAJOR_60_STEP(35, 36)
MAJOR_60_STEP(36, 37)
MAJOR_60_STEP(37, 38)
#undef MAJOR_60_STEP
bool UpgradeFrom60_38To61_0();

// The work of steps 60.35 to 60.38 without the level record: major 61's
// steps repeat each as a back-port at the same level.
bool CreateUploadBandwidthLimit();
bool CreateSyslogResolverCacheTtl();
bool WidenNodeSerialNumber();
// Oracle only: the idata template and every missing per-object idata table.
bool CreateMissingDataTablesOnOracle();
