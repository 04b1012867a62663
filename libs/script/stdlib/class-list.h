// Registration in the process-wide class list (read through OVSLGetClass).
// Thread-safe.
#pragma once

class OVSL_Class;

// Entries are never removed: classes live as long as the process.
void OVSLRegisterClass(OVSL_Class *objectClass);
