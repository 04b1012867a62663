// Files the script host reads and writes: script sources, and programs in
// compiled form. Each function reports its own failure on the terminal.
#pragma once

#include <string>

class OVSL_Program;

// The whole file as UTF-8 text. withReason adds the system's error text to
// the message.
bool ReadSourceFile(const std::string &fileName, std::string *source, bool withReason);

// A compiled program (caller owns), or null after the message.
OVSL_Program *LoadProgramFile(const std::string &fileName);

// Creates or truncates the file, readable and writable by its owner only.
bool WriteProgramFile(const OVSL_Program &program, const std::string &fileName);
