// The desktop program's entry: the framework runs the application object.
#include "platform/mfc/WinApp.h"

int main(int argc, char** argv) { return RunWinApp(argc, argv); }
