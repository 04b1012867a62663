// The data collection functions of scripts ("FindDCIById", "GetDCIValue",
// "PushDCIData" and the rest of their set of 23), registered into every
// server script environment. Until they read the items, each gives null, so
// scripts that call them compile and run.
//
// Thread-safety: the set is a constant table; registration changes only the
// environment given, which its one thread owns.
#pragma once

class OVSL_Environment;

void RegisterDCIScriptFunctions(OVSL_Environment *environment);
