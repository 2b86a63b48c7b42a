// System values: DosQuerySysInfo and DosQueryCp.
#include <cstring>
#include <ctime>
#include <vector>

#include "common/codepage.h"
#include "platform/cp/system.h"

using namespace os2;

extern "C" {

// Answers queries about the system with arrays of ULONG values written to the caller's buffer.
// DosQuerySysInfo collects the values for an inclusive index range and copies them out only when
// every index was known, so a failed call leaves the buffer untouched. DosQueryCp instead copies
// as many values as fit and reports that the list was cut short.
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
  enum : ULONG {
    kMaxPathLength = 1,
    kBootDrive = QSV_BOOT_DRIVE,
    kPageSize = 10,
    kVersionMajor = 11,
    kVersionMinor = 12,
    kMsCount = 14,
    kTimeLow = 15,
    kTimeHigh = 16,
  };
  if (pBuf == nullptr || iStart == 0 || iStart > iLast) return ERROR_INVALID_PARAMETER;
  if (iLast > kTimeHigh) return ERROR_INVALID_PARAMETER;
  // Indexes 14 to 16 need three values, 12 bytes; a smaller buffer is refused whole.
  if (static_cast<unsigned long long>(iLast - iStart + 1) * sizeof(ULONG) > cbBuf)
    return ERROR_BUFFER_OVERFLOW;
  std::vector<ULONG> values;
  for (ULONG i = iStart; i <= iLast; ++i) {
    switch (i) {
      case kMaxPathLength: values.push_back(CCHMAXPATH); break;
      case kBootDrive: values.push_back(static_cast<ULONG>(BootDriveLetter() - 'A' + 1)); break;
      case kPageSize: values.push_back(4096); break;
      case kVersionMajor: values.push_back(20); break;
      case kVersionMinor: values.push_back(45); break;
      case kMsCount: {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
        values.push_back(static_cast<ULONG>(ts.tv_sec * 1000ULL +
                                            static_cast<unsigned long long>(ts.tv_nsec) / 1000000));
        break;
      }
      case kTimeLow: values.push_back(static_cast<ULONG>(time(nullptr))); break;
      case kTimeHigh:
        values.push_back(static_cast<ULONG>(static_cast<unsigned long long>(time(nullptr)) >> 32));
        break;
      default: return ERROR_INVALID_PARAMETER;  // an index this system does not keep
    }
  }
  std::memcpy(pBuf, values.data(), values.size() * sizeof(ULONG));
  return NO_ERROR;
}

APIRET DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP) {
  if (arCP == nullptr || pcCP == nullptr) return ERROR_INVALID_PARAMETER;
  // The process's code page, then the one the system has prepared: the
  // system works in one.
  const ULONG pages[] = {codepage::Current(), codepage::Current()};
  // Only whole values count: cb = 7 fits one, so *pcCP becomes 4 and the call returns
  // ERROR_CPLIST_TOO_SMALL.
  const ULONG fit = cb / sizeof(ULONG) < 2 ? cb / sizeof(ULONG) : 2;
  std::memcpy(arCP, pages, fit * sizeof(ULONG));
  *pcCP = fit * sizeof(ULONG);
  return fit < 2 ? ERROR_CPLIST_TOO_SMALL : NO_ERROR;
}

}  // extern "C"
