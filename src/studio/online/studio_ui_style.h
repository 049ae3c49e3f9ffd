#pragma once

#include "engine/math/color.h"

#include <QString>

#include <QList>
#include <QSize>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The look of the Studio's online windows: green primary buttons for the main
// action of a row, plain buttons from the shared style kit, dark cards.
namespace studio_ui_style {

inline const engine::Color PRIMARY_BG{0.2f, 0.48f, 0.26f};
inline const engine::Color PRIMARY_HOVER{0.25f, 0.58f, 0.32f};
inline const engine::Color PRIMARY_BORDER{0.35f, 0.72f, 0.42f};
inline const engine::Color CARD_BG{0.09f, 0.09f, 0.1f};
inline const engine::Color CARD_BORDER{0.18f, 0.18f, 0.19f};
inline const engine::Color FORM_HEADING{0.95f, 0.95f, 0.95f};
inline const engine::Color FORM_TEXT{0.72f, 0.74f, 0.72f};
inline const engine::Color FORM_STATUS{0.75f, 0.75f, 0.75f};
constexpr int BUTTON_MIN_H = 26;
constexpr int BUTTON_FONT_PX = 11;

// At least 26 px high, font 11, never takes the keyboard focus.
QPushButton* make_button(const QString& text, bool primary = false, const QString& tooltip = QString());
void set_primary(QPushButton* button, bool primary);
// A plain-text label in a colour, font size in pixels (0 keeps the font).
QLabel* make_label(const QString& text, const engine::Color& color, int px = 0);
void set_label_color(QLabel* label, const engine::Color& color);
// The window background and text fields from the shared style kit.
QString window_sheet(const QString& object_name);
QString card_sheet(const QString& object_name);

// FNV-1a over the text's UTF-8: the same in every run and every Studio, so
// a name keeps its colour.
quint32 stable_hash(const QString& text);

// A styled top-level window over `parent`, named for its style sheet.
QWidget* make_window(QWidget* parent, const QString& object_name, const QString& title, const QSize& min_size);
// At that size, centred on the Studio's main window (on its screen while
// the main window is hidden), shown, raised and focused.
void show_centred(QWidget* window, int width, int height);

// The frame of a game's form window (Publish Game, Game Settings): a heading,
// a hint, the name and description fields; the caller adds its own rows.
struct GameForm {
  QWidget* window = nullptr;
  QVBoxLayout* box = nullptr;
  QLineEdit* name = nullptr;
  QPlainTextEdit* description = nullptr;
};
GameForm make_game_form(QWidget* parent, const QString& object_name, const QString& title, const QSize& min_size,
                        const QString& heading, const QString& hint, int description_height);
// Closes the form: a status line, then Cancel (hides the window) and the given buttons at the right.
QLabel* finish_game_form(const GameForm& form, const QList<QPushButton*>& buttons);

}  // namespace studio_ui_style
