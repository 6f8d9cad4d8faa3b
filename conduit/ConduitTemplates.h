// The conduit's windows as dialog templates: the progress window (4) and the configuration
// dialog (101), with the conduit's string 1 (its name) and its four pictures.
#pragma once

inline constexpr int kProgressTemplate = 4;
inline constexpr int kConfigTemplate = 101;

// Registers them with the window layer; the library does it when it is loaded.
void RegisterConduitTemplates();
