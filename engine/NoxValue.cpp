#include "engine/NoxValue.h"

#include "platform/win/WinTime.h"

std::uint32_t DateTimeToStamp(std::uint32_t date, std::uint32_t time) {
  const std::uint32_t year = date / 10000;
  const std::uint32_t month = date / 100 % 100;
  const std::uint32_t day = date % 100;
  const std::uint32_t hour = time / 10000;
  const std::uint32_t minute = time / 100 % 100;
  const std::uint32_t second = time % 100;
  return ((year - 2002u) * 400u + month * 32u + day) * 100000u + hour * 3600u + minute * 60u + second;
}

void GetNowDateTime(std::uint32_t* date, std::uint32_t* time) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (date) *date = now.wYear * 10000u + now.wMonth * 100u + now.wDay;
  if (time) *time = now.wHour * 10000u + now.wMinute * 100u + now.wSecond;
}
