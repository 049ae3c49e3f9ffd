#pragma once

#include <QString>
#include <QtGlobal>

namespace engine {

// Time since the process started, and wall-clock helpers.
class Clock {
public:
  static qint64 usec();
  static qint64 msec();
  static double seconds();
  // Seconds since 1970 (with fractions).
  static double unix_time();
  // Local date-time "YYYY-MM-DDTHH:MM:SS".
  static QString local_datetime_string();
};

}  // namespace engine
