#pragma once

// A multipart/form-data body split into its text fields and file parts.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace zvweb {

struct FormFile {
  QString field;  // the part's name
  QString file_name;  // as the sender gave it; used only for its extension
  QByteArray content_type;
  QByteArray data;
};

struct MultipartForm {
  QMap<QString, QString> fields;  // the last value of each text field
  QList<FormFile> files;

  QString field(const QString& name) const { return fields.value(name); }
  // The first file part of that name, or null.
  const FormFile* file(const QString& field) const;
  QList<FormFile> files_named(const QString& field) const;

  // Nothing when the content type is not multipart/form-data with a boundary
  // or the body is not a well-formed form.
  static std::optional<MultipartForm> parse(const QByteArray& content_type, const QByteArray& body);
};

}  // namespace zvweb
