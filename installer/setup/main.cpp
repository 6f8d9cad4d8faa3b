// The setup program `Setup`: everything it does is SetupMain's; the program's own arguments are
// joined into the one command line the setup program reads.
#include <string>

#include "installer/Setup.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return SetupMain(commandLine);
}
