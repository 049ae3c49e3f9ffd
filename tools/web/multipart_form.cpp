#include "multipart_form.h"

namespace zvweb {

namespace {
QByteArray boundary_of(const QByteArray& content_type) {
  const QList<QByteArray> parts = content_type.split(';');
  if (parts.isEmpty() || parts.first().trimmed().toLower() != "multipart/form-data") return {};
  for (int i = 1; i < parts.size(); ++i) {
    const QByteArray p = parts[i].trimmed();
    if (!p.toLower().startsWith("boundary=")) continue;
    QByteArray b = p.mid(9);
    if (b.size() >= 2 && b.startsWith('"') && b.endsWith('"')) b = b.mid(1, b.size() - 2);
    return b;
  }
  return {};
}

// The value of `key="..."` (or an unquoted one) in a Content-Disposition line.
std::optional<QByteArray> disposition_value(const QByteArray& line, const QByteArray& key) {
  qsizetype at = 0;
  while ((at = line.indexOf(key + "=", at)) >= 0) {
    // Only a whole parameter name: "name" must not match inside "filename".
    const bool starts = at == 0 || line[at - 1] == ';' || line[at - 1] == ' ';
    const qsizetype value_at = at + key.size() + 1;
    if (!starts) {
      at = value_at;
      continue;
    }
    if (value_at < line.size() && line[value_at] == '"') {
      const qsizetype end = line.indexOf('"', value_at + 1);
      if (end < 0) return std::nullopt;
      return line.mid(value_at + 1, end - value_at - 1);
    }
    qsizetype end = line.indexOf(';', value_at);
    if (end < 0) end = line.size();
    return line.mid(value_at, end - value_at).trimmed();
  }
  return std::nullopt;
}
}  // namespace

const FormFile* MultipartForm::file(const QString& field) const {
  for (const FormFile& f : files) {
    if (f.field == field) return &f;
  }
  return nullptr;
}

QList<FormFile> MultipartForm::files_named(const QString& field) const {
  QList<FormFile> out;
  for (const FormFile& f : files) {
    if (f.field == field) out.append(f);
  }
  return out;
}

std::optional<MultipartForm> MultipartForm::parse(const QByteArray& content_type, const QByteArray& body) {
  const QByteArray boundary = boundary_of(content_type);
  if (boundary.isEmpty() || boundary.size() > 200) return std::nullopt;
  const QByteArray opening = "--" + boundary;
  const QByteArray delimiter = "\r\n--" + boundary;
  if (!body.startsWith(opening)) return std::nullopt;

  MultipartForm form;
  qsizetype at = opening.size();
  for (;;) {
    if (body.mid(at, 2) == "--") return form;  // the closing delimiter
    if (body.mid(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    const qsizetype head_end = body.indexOf("\r\n\r\n", at);
    if (head_end < 0) return std::nullopt;
    const QList<QByteArray> head = body.mid(at, head_end - at).split('\n');
    const qsizetype data_at = head_end + 4;
    const qsizetype data_end = body.indexOf(delimiter, data_at);
    if (data_end < 0) return std::nullopt;

    std::optional<QByteArray> name;
    std::optional<QByteArray> file_name;
    QByteArray type;
    for (const QByteArray& raw : head) {
      const QByteArray line = raw.trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray key = line.left(colon).trimmed().toLower();
      const QByteArray value = line.mid(colon + 1).trimmed();
      if (key == "content-disposition") {
        name = disposition_value(value, "name");
        file_name = disposition_value(value, "filename");
      } else if (key == "content-type") {
        type = value;
      }
    }
    if (!name) return std::nullopt;
    const QByteArray data = body.mid(data_at, data_end - data_at);
    if (file_name) {
      form.files.append(FormFile{QString::fromUtf8(*name), QString::fromUtf8(*file_name), type, data});
    } else {
      form.fields.insert(QString::fromUtf8(*name), QString::fromUtf8(data));
    }
    at = data_end + delimiter.size();
  }
}

}  // namespace zvweb
