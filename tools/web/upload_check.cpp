/*
 * Decides whether an uploaded file part may be kept, by its extension and size, and whether its
 * bytes form a world document. The extension check never looks at the content, so a world upload
 * needs both checks.
 */
#include "upload_check.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zvweb {

QStringList image_exts() {
  return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
          QStringLiteral("gif")};
}

QStringList world_exts() { return {QStringLiteral("zvproj"), QStringLiteral("json")}; }

std::optional<QString> checked_extension(const FormFile& part, const QStringList& allowed, qint64 max_bytes,
                                         WebReply* refusal) {
  const qsizetype dot = part.file_name.lastIndexOf(QLatin1Char('.'));
  // "Map.v2.PNG" gives "png"; a name without a dot gives "", which neither list above contains, so
  // it is refused.
  const QString ext = dot < 0 ? QString() : part.file_name.mid(dot + 1).toLower();
  if (!allowed.contains(ext)) {
    *refusal = WebReply::error(400, QStringLiteral("The file of \"%1\" must end in .%2.")
                                        .arg(part.field, allowed.join(QStringLiteral(", ."))));
    return std::nullopt;
  }
  // A file of exactly max_bytes passes; one byte more gives 413.
  if (part.data.size() > max_bytes) {
    *refusal = WebReply::error(413, QStringLiteral("The file of \"%1\" is larger than %2 MB.")
                                        .arg(part.field)
                                        .arg(max_bytes / (1024 * 1024)));
    return std::nullopt;
  }
  if (part.data.isEmpty()) {
    *refusal = WebReply::error(400, QStringLiteral("The file of \"%1\" is empty.").arg(part.field));
    return std::nullopt;
  }
  return ext;
}

bool is_world_document(const QByteArray& data) {
  QByteArray text = data;
  if (text.startsWith("\xEF\xBB\xBF")) text = text.mid(3);
  const QJsonDocument doc = QJsonDocument::fromJson(text);
  // Text that fails to parse gives a null document, so broken JSON yields false here too.
  return doc.isObject() && doc.object().value(QStringLiteral("blocks")).isArray();
}

}  // namespace zvweb
