// What a user profile may hold: the values a person can have. The user editor checks each typed
// value with these before it stores a profile; the limits live here so that every place that
// accepts a profile holds the same ones.
#pragma once

// An age in years above 0 and below 150.
bool IsPersonAge(double years);
// A height in centimetres above 0 and below 300.
bool IsPersonHeight(double centimetres);
// A name that holds at least one character other than a blank (space or tab).
bool IsPersonName(const char* name);
