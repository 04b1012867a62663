// Oracle's character-length semantics for the character columns of the
// schema, so that a varchar2(n) holds n characters rather than n bytes.
#pragma once

// Every varchar(n) column of the schema, the value columns of every
// per-object idata table and the idata template become varchar2(n char).
// Each statement is guarded.
bool UseOracleCharacterSemantics();
