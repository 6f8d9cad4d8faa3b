// A shared library with nothing in it but one export, for the tests of how a loaded library finds
// its own handle and path.
extern "C" int ModuleProbeAnchor() { return 7; }
