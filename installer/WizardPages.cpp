#include "installer/WizardPages.h"

int DialogPageDriver::ShowPage(WizardState& /*state*/, int /*page*/) { return -1; }
