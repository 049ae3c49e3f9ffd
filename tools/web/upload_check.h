#pragma once

// What an uploaded file part must be before the service keeps it: a known
// extension and a size under the cap. The stored name is the service's own.

#include "multipart_form.h"
#include "web_message.h"

#include <QStringList>
#include <optional>

namespace zvweb {

inline constexpr qint64 WORLD_FILE_MAX = 32LL * 1024 * 1024;
inline constexpr qint64 IMAGE_FILE_MAX = 8LL * 1024 * 1024;
inline constexpr qint64 MODEL_FILE_MAX = 16LL * 1024 * 1024;
inline constexpr qint64 REQUEST_BODY_MAX = 96LL * 1024 * 1024;
inline constexpr int SCREENSHOTS_MAX = 6;

// The lower-case extension of the sender's file name when it is one of
// `allowed`; else nothing and `refusal` is set (400, or 413 over the cap).
std::optional<QString> checked_extension(const FormFile& part, const QStringList& allowed, qint64 max_bytes,
                                         WebReply* refusal);

// A world file: a JSON object with a `blocks` array (a byte-order mark allowed).
bool is_world_document(const QByteArray& data);

QStringList image_exts();
QStringList world_exts();

}  // namespace zvweb
