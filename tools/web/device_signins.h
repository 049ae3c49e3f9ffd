#pragma once

// Device-code sign-ins of the Studio: started by the program, approved by a
// person on the service's page, collected by the program's polls.

#include "web_db.h"

#include <QString>

namespace zvweb {

class DeviceSignIns {
public:
  explicit DeviceSignIns(WebDb& db) : _db(db) {}

  struct Started {
    QString device_code;  // the program's secret
    QString user_code;  // what the person compares, "ABCD-EFGH"
  };
  Started start(qint64 expires);

  enum class State { Unknown, Pending, Expired, Approved };
  struct Poll {
    State state = State::Unknown;
    qint64 user_id = 0;
  };
  // An approved or expired sign-in is used up by the poll that reports it.
  Poll poll(const QString& device_code, qint64 now);

  // Approves the sign-in with this user code for the account.
  State approve(const QString& user_code, qint64 user_id, qint64 now);

  // Upper case, letters only, with the dash put back: what the page shows.
  static QString normalise_user_code(const QString& text);

private:
  WebDb& _db;
};

}  // namespace zvweb
