#include "syncprovider/DeviceSync.h"

CDeviceSync::CDeviceSync(IReplNotify* /*notify*/) {}

void CDeviceSync::Run() {}
