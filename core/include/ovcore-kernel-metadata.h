// Metadata variables: named values that belong to the database and the
// installation rather than to the operator (schema versions, storage layout
// switches, watermarks of background jobs), kept in table "metadata" and read
// through a cache of their own. Unlike configuration variables they have no
// change notification.
//
// Names must be shorter than 128 characters to be read and shorter than 64 to
// be written; names and values travel as bound parameters.
//
// Thread-safety: any thread; the cache is behind a writer-preferring lock.
#pragma once

#include <ovtypes.h>

bool LoadMetaDataCache();
bool MetaDataReadStr(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue);
// Bypasses the cache and stores what it finds there.
bool MetaDataReadStrFromDatabase(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue);
// The default unless the whole value is a number (decimal, 0x hexadecimal,
// 0 octal); an empty value gives 0.
int32_t MetaDataReadInt32(const wchar_t *name, int32_t defaultValue);
bool MetaDataWriteStr(const wchar_t *name, const wchar_t *value);
bool MetaDataWriteInt32(const wchar_t *name, int32_t value);
