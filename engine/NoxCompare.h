// The one ordering of typed values that the engine and the sync merge share (where clauses,
// result-set order, repeated keys, the merge's pairing of rows by key), and the truth value of a
// typed value. Both sides must order values identically, so the rules are deliberately asymmetric
// in places (the first value's type decides) and must stay as they are. Whether a value changed is
// no question of this ordering (NoxSameStoredValue in engine/NoxRawRecords.h).
//
// Nothing is allocated, nothing fails: values that cannot be compared answer NOX_CMP_NONE.
// Neither value is changed.
#pragma once

#include "engine/NoxRawRecords.h"
#include "engine/NoxValue.h"

// NoxCompareValue and its answers (NOX_CMP_...) are declared in engine/NoxRawRecords.h, for the
// merge that must order values as the engine does.

// 1 when the value is true, else 0; a null pointer or a null value is false.
int IsValueTrue(const NOX_VALUE* value);

// True for the text types char (70), varchar (80) and list (150).
bool IsTextType(NOX_TYPE type);

// True when the two texts are equal with a to z and A to Z taken as the same letters.
bool TextEqualsNoCase(const char* a, const char* b);

// True for a missing or empty text and for "null" in any case: the texts that stand for a null
// value when compared and that are false as truth values.
bool IsNullText(const char* text);
