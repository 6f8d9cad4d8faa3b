#include "conduit/ConduitTemplates.h"

void RegisterConduitTemplates() {}
