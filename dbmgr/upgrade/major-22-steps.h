// The steps of major version 22, each named by the versions it joins. The
// dispatcher's table (major-22.cpp) lists them; steps 22.0 to 22.29 live in
// major-22-early.cpp, the others in major-22-late.cpp.
#pragma once

#include <ovstring.h>
#include <initializer_list>

#define MAJOR_22_STEP(from, toMajor, to) bool UpgradeFrom22_##from##To##toMajor##_##to();
MAJOR_22_STEP(0, 22, 1)
MAJOR_22_STEP(1, 22, 2)
MAJOR_22_STEP(2, 22, 3)
MAJOR_22_STEP(3, 22, 4)
MAJOR_22_STEP(4, 22, 5)
MAJOR_22_STEP(5, 22, 6)
MAJOR_22_STEP(6, 22, 7)
MAJOR_22_STEP(7, 22, 8)
MAJOR_22_STEP(8, 22, 9)
MAJOR_22_STEP(9, 22, 10)
MAJOR_22_STEP(10, 22, 11)
MAJOR_22_STEP(11, 22, 12)
MAJOR_22_STEP(12, 22, 13)
MAJOR_22_STEP(13, 22, 14)
MAJOR_22_STEP(14, 22, 15)
MAJOR_22_STEP(15, 22, 16)
MAJOR_22_STEP(16, 22, 17)
MAJOR_22_STEP(17, 22, 18)
MAJOR_22_STEP(18, 22, 19)
MAJOR_22_STEP(19, 22, 20)
MAJOR_22_STEP(20, 22, 21)
MAJOR_22_STEP(21, 22, 22)
MAJOR_22_STEP(22, 22, 24)
MAJOR_22_STEP(23, 22, 24)
MAJOR_22_STEP(24, 22, 25)
MAJOR_22_STEP(25, 22, 26)
MAJOR_22_STEP(26, 22, 27)
MAJOR_22_STEP(27, 22, 28)
MAJOR_22_STEP(28, 22, 29)
MAJOR_22_STEP(29, 22, 30)
MAJOR_22_STEP(30, 22, 31)
MAJOR_22_STEP(31, 22, 32)
MAJOR_22_STEP(32, 22, 33)
MAJOR_22_STEP(33, 22, 34)
MAJOR_22_STEP(34, 22, 35)
MAJOR_22_STEP(35, 22, 36)
MAJOR_22_STEP(36, 22, 37)
MAJOR_22_STEP(37, 22, 38)
MAJOR_22_STEP(38, 22, 39)
MAJOR_22_STEP(39, 22, 40)
MAJOR_22_STEP(40, 22, 41)
MAJOR_22_STEP(41, 22, 42)
MAJOR_22_STEP(42, 22, 43)
MAJOR_22_STEP(43, 22, 44)
MAJOR_22_STEP(44, 22, 45)
MAJOR_22_STEP(45, 22, 46)
MAJOR_22_STEP(46, 22, 47)
MAJOR_22_STEP(47, 22, 48)
MAJOR_22_STEP(48, 22, 49)
MAJOR_22_STEP(49, 22, 50)
MAJOR_22_STEP(50, 22, 51)
MAJOR_22_STEP(51, 22, 52)
MAJOR_22_STEP(52, 22, 53)
MAJOR_22_STEP(53, 22, 54)
MAJOR_22_STEP(54, 22, 55)
MAJOR_22_STEP(55, 22, 56)
MAJOR_22_STEP(56, 22, 57)
MAJOR_22_STEP(57, 22, 58)
MAJOR_22_STEP(58, 22, 59)
MAJOR_22_STEP(59, 30, 0)
#undef MAJOR_22_STEP

// The rack orientation of nodes and chassis: step 21.4 to 21.5, repeated by
// step 22.3 to 22.4 for a database that did not get it in major 21.
bool AddRackOrientation();

// An event description as the steps of major 22 write it: its lines joined
// by CR LF, without a line break at the end.
String DescriptionLines(std::initializer_list<const wchar_t *> lines);
// A tunnel event's description: the first line, "Parameters:", the seven
// tunnel parameters and then the extra parameter lines.
String TunnelEventDescription(const wchar_t *firstLine, std::initializer_list<const wchar_t *> extraLines);
