// The MIB compiler's diagnostics: each has a code, a severity and a text,
// and is shown with the name of the file or module it concerns.
#pragma once

#define MIBC_OK 0
#define MIBC_IMPORT_SYMBOL_UNRESOLVED 1
#define MIBC_IMPORT_MODULE_UNRESOLVED 2
#define MIBC_PARSER_ERROR 3
#define MIBC_CANNOT_OPEN_FILE 4
#define MIBC_UNRESOLVED_SYMBOL 5
#define MIBC_UNRESOLVED_TYPE 6
#define MIBC_UPPERCASE_IDENTIFIER 7
#define MIBC_DANGLING_COMMA 8
#define MIBC_MODULE_REDEFINED 9

// Prints the message for the code with its format arguments; an error
// ends the program unless every file is to be compiled regardless.
void ReportMibMessage(int code, const char *context, ...);
