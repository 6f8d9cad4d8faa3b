#include "syncprovider/SettingsStore.h"
