#pragma once

// The service's SQLite file: one connection, the schema, and statements that
// always bind their values.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace zvweb {

class WebDb {
public:
  WebDb();
  ~WebDb();
  WebDb(const WebDb&) = delete;
  WebDb& operator=(const WebDb&) = delete;

  // Opens (or creates) the file and brings its schema up; false with a reason.
  bool open(const QString& path, QString* error = nullptr);
  bool is_open() const;

  // Runs one statement with `values` bound to its "?" in order. On failure
  // prints one line and gives nothing.
  std::optional<QSqlQuery> run(const QString& sql, const QVariantList& values = {});
  // The first column of the first row, or an invalid value.
  QVariant scalar(const QString& sql, const QVariantList& values = {});
  // Runs `work` in one transaction; it commits when `work` gives true.
  bool in_transaction(const std::function<bool()>& work);

private:
  bool _create_schema();

  QString _name;
  QSqlDatabase _db;
};

// A text used as a LIKE pattern that matches `text` anywhere, with "\" as
// the escape character (write ESCAPE '\' in the statement).
QString like_anywhere(const QString& text);

}  // namespace zvweb
