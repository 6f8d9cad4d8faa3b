// Stand-in until the run's own report lands: keeps the failure texts, logs nothing.
#include "conduit/RunReport.h"

void RunReport::Failure(const char* /*sourceUnit*/, int /*line*/, const std::string& text) { failures_.push_back(text); }
