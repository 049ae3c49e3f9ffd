// The cover and screenshot controls of the Publish Game and Game Settings
// windows: one dialog of each kind, shared by both windows.

#include "studio/online/studio_ui.h"

#include "engine/ui/windows.h"
#include "studio/online/cover_picture.h"
#include "studio/online/studio_ui_style.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using studio_ui_style::make_button;
using studio_ui_style::make_label;

namespace {

const engine::Color TEXT{0.72f, 0.74f, 0.72f};
const QString IMAGES_FILTER = QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)");
constexpr int PREVIEW_W = 220;
constexpr int PREVIEW_H = 124;
constexpr int STRIP_H = 74;
constexpr int SHOT_PREVIEW_MAX_W = 480;

QImage load_image(const QString& path) {
  QImageReader reader(path);
  // Applies the orientation stored in the file, so a photo taken with a turned camera shows
  // upright. A file that cannot be read gives a null image, which callers must test for.
  reader.setAutoTransform(true);
  return reader.read();
}

QFileDialog* make_dialog(const QString& title, QFileDialog::FileMode mode) {
  auto* d = new QFileDialog(engine::ui::Windows::main_window(), title);
  d->setFileMode(mode);
  d->setAcceptMode(QFileDialog::AcceptOpen);
  d->setNameFilter(IMAGES_FILTER);
  // Qt's own dialog is an ordinary widget, so the size and position set by show_at_60_percent take
  // effect; a native one is placed by the system.
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  return d;
}

// Sizes the dialog to 60 percent of the free screen area and centres it there. An area of 1920 x
// 1040 at the origin gives 1152 x 624; its centre is (959, 519), so the top left corner lands on
// (383, 207).
void show_at_60_percent(QWidget* d) {
  QScreen* screen = engine::ui::Windows::screen_of(engine::ui::Windows::main_window());
  // With no screen to measure, the dialog is shown at its default size and place.
  if (!screen) {
    d->show();
    return;
  }
  const QRect area = screen->availableGeometry();
  const QSize size(int(area.width() * 0.6), int(area.height() * 0.6));
  d->resize(size);
  d->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  d->show();
  d->raise();
}

}  // namespace

// Used by both windows: for_settings picks the field that receives the preview, which the capture
// and choose handlers later write to. The row has no parent until the caller adds it to a layout.
QWidget* StudioUI::_build_cover_row(bool for_settings, const QString& caption) {
  auto* row_widget = new QWidget();
  auto* row = new QHBoxLayout(row_widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* preview = new CoverPicture();
  preview->setObjectName(QStringLiteral("CoverPreview"));
  preview->setFixedSize(PREVIEW_W, PREVIEW_H);
  preview->setStyleSheet(QStringLiteral("background: #161617;"));
  preview->setAttribute(Qt::WA_StyledBackground);
  row->addWidget(preview);
  auto* side = new QVBoxLayout();
  QPushButton* capture = make_button(QStringLiteral("Capture viewport"));
  QPushButton* choose = make_button(QStringLiteral("Choose image…"));
  side->addWidget(capture);
  side->addWidget(choose);
  side->addWidget(make_label(caption, TEXT, 11));
  side->addStretch(1);
  row->addLayout(side);
  row->addStretch(1);
  connect(capture, &QPushButton::clicked, this, [this] { _capture_cover(); });
  connect(choose, &QPushButton::clicked, this, [this, for_settings] { _choose_cover(for_settings); });
  if (for_settings) _edit_cover_preview = preview;
  else _publish_cover_preview = preview;
  return row_widget;
}

// Builds an empty strip and stores its layout in the field that for_settings picks; the cells are
// added later by _rebuild_strip.
QWidget* StudioUI::_build_screenshot_row(bool for_settings) {
  auto* w = new QWidget();
  auto* box = new QVBoxLayout(w);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  box->addWidget(make_label(QStringLiteral("Screenshots (up to 6)"), TEXT, 12));
  if (for_settings) {
    box->addWidget(make_label(QStringLiteral("Adding new screenshots replaces the current set on the site."), TEXT, 11));
  }
  auto* scroll = new QScrollArea();
  scroll->setFixedHeight(STRIP_H);
  // Lets the host widget grow with its cells, so a row wider than the window scrolls sideways
  // inside the fixed height.
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* strip_host = new QWidget();
  strip_host->setObjectName(QStringLiteral("ScreenshotStrip"));
  strip_host->setAttribute(Qt::WA_StyledBackground);
  strip_host->setStyleSheet(QStringLiteral("#ScreenshotStrip { background: #161617; }"));
  auto* strip = new QHBoxLayout(strip_host);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(6);
  // The stretch keeps the cells to the left. _rebuild_strip removes it together with the cells and
  // adds a new one at the end.
  strip->addStretch(1);
  scroll->setWidget(strip_host);
  box->addWidget(scroll);
  QPushButton* add = make_button(QStringLiteral("Add screenshots…"));
  connect(add, &QPushButton::clicked, this, [this, for_settings] { _add_screenshots(for_settings); });
  auto* row = new QHBoxLayout();
  row->addWidget(add);
  row->addStretch(1);
  box->addLayout(row);
  if (for_settings) _edit_strip = strip;
  else _publish_strip = strip;
  return w;
}

// ---------------------------------------------------------------- cover

void StudioUI::_capture_cover(std::function<void()> then) {
  const QString path = upload_path(QStringLiteral("cover.png"));
  QDir().mkpath(QFileInfo(path).absolutePath());
  // A picture of an earlier run must not pass for this one.
  QFile::remove(path);
  // The callback holds a guarded pointer, which turns null if this object is destroyed before the
  // picture is ready.
  QPointer<StudioUI> self = this;
  auto taken = [self, path, then] {
    if (!self) return;
    // The callback receives no result, so the file's presence is the test for success. This is why
    // the old file has to be removed beforehand.
    if (QFile::exists(path)) {
      const QImage img = load_image(path);
      self->_publish_cover_path = path;
      if (self->_publish_cover_preview && !img.isNull()) self->_publish_cover_preview->set_image(img);
      // The settings window takes the picture only while it is on screen; hidden, it keeps the
      // path that _open_edit or the user gave it.
      if (self->_edit_window && self->_edit_window->isVisible()) {
        self->_edit_cover_path = path;
        if (self->_edit_cover_preview && !img.isNull()) self->_edit_cover_preview->set_image(img);
      }
    }
    // Runs even when no picture was written. _open_publish has hidden the Studio window and relies
    // on this call to bring it back and open the form.
    if (then) then();
  };
  // Without a capture hook the callback runs at once, finds no file and goes straight on to
  // "then".
  if (editor.capture_studio_cover) editor.capture_studio_cover(path, taken);
  else taken();
}

// The argument is not used: one dialog serves both windows, and _on_cover_chosen decides by
// whether the settings window is visible.
void StudioUI::_choose_cover(bool) {
  if (!_cover_dialog) {
    _cover_dialog = make_dialog(QStringLiteral("Choose a cover image"), QFileDialog::ExistingFile);
    connect(_cover_dialog, &QFileDialog::fileSelected, this, &StudioUI::_on_cover_chosen);
  }
  show_at_60_percent(_cover_dialog);
}

void StudioUI::_on_cover_chosen(const QString& path) {
  if (path.isEmpty()) return;
  // A picture that cannot be read leaves the preview; the path counts all the same.
  const QImage img = load_image(path);
  // Set even when the pick was meant for the settings window. _open_publish clears this path
  // before it shows its form, so the pick does not carry over into a later publication.
  _publish_cover_path = path;
  if (_publish_cover_preview && !img.isNull()) _publish_cover_preview->set_image(img);
  if (_edit_window && _edit_window->isVisible()) {
    _edit_cover_path = path;
    if (_edit_cover_preview && !img.isNull()) _edit_cover_preview->set_image(img);
  }
}

// ---------------------------------------------------------------- screenshots

void StudioUI::_add_screenshots(bool for_settings) {
  // Stored before the dialog is shown, because its answer brings only the paths and not the window
  // that asked.
  _shots_for_settings = for_settings;
  if (!_shots_dialog) {
    _shots_dialog = make_dialog(QStringLiteral("Add screenshots"), QFileDialog::ExistingFiles);
    connect(_shots_dialog, &QFileDialog::filesSelected, this, &StudioUI::_on_screenshots_chosen);
  }
  show_at_60_percent(_shots_dialog);
}

void StudioUI::_on_screenshots_chosen(const QStringList& paths) {
  const bool settings = _shots_for_settings;
  // A reference, so the appends below change the window's own list.
  QStringList& list = settings ? _edit_screenshots : _publish_screenshots;
  QLabel* status = settings ? _edit_status.data() : _publish_status.data();
  bool appended = false;
  for (const QString& path : paths) {
    if (list.size() >= MAX_SCREENSHOTS) break;
    // Paths are compared as text, so picking a listed file again adds nothing.
    if (list.contains(path)) continue;
    QFile f(path);
    // The file is opened just to prove that it can be read and to learn its size; it closes by
    // itself at the end of the turn. An unreadable file is passed over without a message.
    if (!f.open(QIODevice::ReadOnly)) continue;
    // A file of exactly the limit passes. A larger one is named in the status and skipped, and the
    // remaining files are still looked at.
    if (f.size() > MAX_SCREENSHOT_BYTES) {
      _set_status(status, QFileInfo(path).fileName() + QStringLiteral(" is larger than 3 MB."), true);
      continue;
    }
    list.append(path);
    appended = true;
  }
  // The message appears when the list is full and this pick added nothing. With a limit of 6 and 5
  // listed, picking 3 new files adds the first, stops at the second and shows no message.
  if (list.size() >= MAX_SCREENSHOTS && !appended) {
    _set_status(status, QStringLiteral("At most 6 screenshots are allowed."), true);
  }
  _rebuild_strip(settings);
}

// Throws away all cells and draws the strip again from the path list, so the list is the one
// source of truth. Change the list first, then call this.
void StudioUI::_rebuild_strip(bool for_settings) {
  QHBoxLayout* strip = for_settings ? _edit_strip.data() : _publish_strip.data();
  if (!strip) return;
  while (strip->count() > 0) {
    QLayoutItem* item = strip->takeAt(0);
    if (QWidget* w = item->widget()) {
      // takeAt hands over the layout item but not its widget, so both are released here; the
      // stretch has no widget. Deletion is deferred because a click on a cell's remove button
      // leads here while that button is still sending its signal. Hiding makes the cell vanish at
      // once.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const QStringList& list = for_settings ? _edit_screenshots : _publish_screenshots;
  for (const QString& path : list) {
    auto* cell = new CoverPicture();
    cell->setObjectName(QStringLiteral("ScreenshotCell"));
    cell->setFixedSize(SHOT_CELL_W, SHOT_CELL_H);
    QImage img = load_image(path);
    if (!img.isNull() && img.width() > SHOT_PREVIEW_MAX_W) {
      // Keeps the proportions: 1920 x 1080 becomes 480 x 270. A very flat picture such as 5000 x 5
      // would come out at height 0, so the height is raised to at least 1.
      const int h = std::max(1, int(double(img.height()) * SHOT_PREVIEW_MAX_W / img.width()));
      img = img.scaled(SHOT_PREVIEW_MAX_W, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // An unreadable picture still gets a cell, so its path stays visible and can be removed.
    cell->set_image(img);
    QPushButton* remove = make_button(QStringLiteral("×"));
    // The button lies on top of the picture as its child, outside any layout, so it is placed by
    // hand in the top right corner and is destroyed with the cell.
    remove->setParent(cell);
    remove->setMinimumHeight(22);
    remove->setFixedSize(22, 22);
    remove->setToolTip(QStringLiteral("Remove screenshot"));
    // Appended after the existing sheet, because between equal rules the later one wins; without
    // padding the sign has room in 22 pixels.
    remove->setStyleSheet(remove->styleSheet() + QStringLiteral("\nQPushButton { padding: 0px; }"));
    remove->move(SHOT_CELL_W - 22, 0);
    // The path is captured as a copy: the loop's reference points into the list that this handler
    // changes.
    connect(remove, &QPushButton::clicked, this, [this, path, for_settings] {
      QStringList& l = for_settings ? _edit_screenshots : _publish_screenshots;
      l.removeAll(path);
      _rebuild_strip(for_settings);
    });
    strip->addWidget(cell);
  }
  strip->addStretch(1);
}
