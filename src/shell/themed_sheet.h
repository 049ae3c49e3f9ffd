#pragma once

#include <QString>
#include <functional>

class QWidget;

// A widget's style sheet built from the palette: now, and again whenever the
// theme changes. The palette is read when a sheet is built, so a control
// styled once would keep the old theme's colours; one styled here follows.
namespace themed_sheet {

using Sheet = std::function<QString()>;

// Sets w's style sheet from sheet() and keeps sheet with w.
void set(QWidget* w, Sheet sheet);
// Gives w the sheet kept with like (its plain style sheet when like has none).
void set_like(QWidget* w, const QWidget* like);
// Builds the sheets kept with root and every widget under it again.
void restyle(QWidget* root);

}  // namespace themed_sheet
