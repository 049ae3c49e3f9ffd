/*
 * Registers the bundled font once and builds fonts from it with an emoji fallback. The other
 * functions go through family(), whose empty result means that the system default is used.
 */
#include "engine/ui/font.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"

#include <QApplication>
#include <QFontDatabase>
#include <algorithm>

namespace engine::ui {

QString Font::family() {
  static bool tried = false;
  static QString loaded;
  if (tried) return loaded;
  // Set before loading, so a failure is also remembered: later calls return the empty name without
  // a new attempt or warning.
  tried = true;
  const auto data = Resources::read(QString::fromLatin1(RESOURCE));
  if (!data || data->isEmpty()) {
    print_warning(QStringLiteral("⚠️ UI: font missing: %1").arg(QString::fromLatin1(RESOURCE)));
    return loaded;
  }
  const int id = QFontDatabase::addApplicationFontFromData(*data);
  // A negative id means that Qt rejected the data.
  const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
  if (families.isEmpty()) {
    print_warning(QStringLiteral("⚠️ UI: font could not be loaded: %1").arg(QString::fromLatin1(RESOURCE)));
    return loaded;
  }
  loaded = families.first();
  return loaded;
}

QFont Font::font(int pixel_size) {
  QFont f;
  const QString fam = family();
  if (!fam.isEmpty()) {
    f = QFont(fam);
    f.setWeight(QFont::DemiBold);
  }
  // This replaces the whole family list, so the main family must be named again, ahead of the
  // emoji font.
  f.setFamilies({fam.isEmpty() ? f.defaultFamily() : fam, QString::fromLatin1(EMOJI_FAMILY)});
  // Qt accepts only pixel sizes above zero.
  f.setPixelSize(std::max(1, pixel_size));
  return f;
}

bool Font::apply_to_application(int pixel_size) {
  if (!is_loaded()) return false;
  QApplication::setFont(font(pixel_size));
  return true;
}

}  // namespace engine::ui
