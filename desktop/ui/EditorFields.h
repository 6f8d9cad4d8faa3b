// What the user and plan editors and the users and plans page share: their error boxes and the
// reading and writing of number fields. Nothing here keeps state or owns anything.
#pragma once

#include <string>

#include "desktop/data/ProgramFiles.h"
#include "platform/mfc/Wnd.h"

// An error or refusal: the string of `stringId`, caption "Error!", exclamation icon, OK.
void ShowErrorString(CWnd& wnd, UINT stringId);
// The sentence that the last refused data-layer operation left in theDataManager.
void ShowDataLayerSentence(CWnd& wnd);
// The field's text (at most `maxChars` characters) as a number; an empty field is `empty` when
// given, otherwise no number. False when the text is no number.
bool ReadNumberField(const CWnd& wnd, int id, int maxChars, double& value, const double* empty);
// The number with `decimals` decimals into the field.
void SetNumberField(CWnd& wnd, int id, double value, int decimals);
// The field's text, cut to `maxChars` characters.
std::string FieldText(const CWnd& wnd, int id, int maxChars);
