// What items, thresholds, summary tables, templates and event processing
// rules add to the library scripts they use, for exporting them together:
// every script is added once, with everything it imports.
//
// Thread-safety: any thread; the library is locked for each lookup.
#pragma once

class OVSL_Program;
class StringSet;

// The named script; nothing for an empty name.
void AddScriptWithImports(const wchar_t *name, StringSet *scripts);
void AddProgramImports(const OVSL_Program *program, StringSet *scripts);
// The "%[name(args)]" and "%[name.entry]" script macros of a text.
void AddScriptReferences(const wchar_t *source, StringSet *scripts);
