// The server file store's two folders below the data folder: "files" for
// general files and "mibs" for MIB sources.
#pragma once

#include <ovstring.h>

#include <string>

String FileStoreFolder(bool mibFolder);
// The folder opened for the *at calls, not through a symbolic link; -1 when
// it cannot be opened.
int OpenFileStoreFolder(bool mibFolder);
// The UTF-8 form of a client's file name reduced to its last part; empty
// when nothing of the name is left.
std::string FileStoreEntryName(const wchar_t *clientName);
