#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace engine {

// Writes through a temporary file beside the target and renames it over the
// target, so a crash mid-write leaves the old file whole. Creates the folder.
bool write_file_atomic(const QString& path, const QByteArray& data, QString* error = nullptr);
std::optional<QByteArray> read_file(const QString& path, QString* error = nullptr);
bool ensure_dir(const QString& dir);

}  // namespace engine
