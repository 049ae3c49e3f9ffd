// The inline rename popup and drag and drop of rows.

#include "explorer_input_fixture.h"
#include "studio/panels/explorer_rename_popup.h"

#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>

namespace {

// Adds access to the popup's text field and a way to type a name and confirm it.
class ExplorerRename : public ExplorerInput {
public:
  // The popup does not exist before the first rename, so this may be called only after
  // start_rename has succeeded once.
  QLineEdit* field() const { return x->rename_popup()->field(); }
  void type_and_enter(const QString& text) {
    // Replaces the whole text at once. Return is then sent to the field directly, so the result
    // does not depend on which window has the focus.
    field()->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field(), &enter);
  }
};

TEST_F(ExplorerRename, ThePopupOpensBelowTheRowWithTheRawNameSelected) {
  ASSERT_EQ(x->rename_popup(), nullptr);  // made on first use
  QTreeWidgetItem* roof = row("Roof");
  // The caption now differs from the stored name, so "Roof" in the field below can only have come
  // from the record and not from the row.
  roof->setText(0, "Roof (shown)");
  ASSERT_TRUE(x->start_rename(roof));
  ExplorerRenamePopup* popup = x->rename_popup();
  ASSERT_TRUE(popup && popup->isVisible());
  EXPECT_TRUE(x->_editing);
  EXPECT_EQ(x->rename_item(), roof);
  EXPECT_EQ(field()->text(), "Roof");
  EXPECT_EQ(popup->title()->text(), "Rename");
  EXPECT_EQ(popup->cancel_button()->text(), "Cancel");
  EXPECT_GE(field()->width(), 160);
  EXPECT_TRUE(field()->property("is_rename_field").toBool());
  const QRect r = x->visualItemRect(roof);
  // The display server may shift a window by its frame guess (2 px without a window manager).
  const QPoint want = x->viewport()->mapToGlobal(QPoint(r.left() + 2, r.top() + r.height()));
  // manhattanLength adds the distances in x and y, so a shift of 2 px in each direction gives 4
  // and still passes.
  EXPECT_LE((popup->geometry().topLeft() - want).manhattanLength(), 4);
  // Focus and selection come at the end of the frame.
  zvtest::pump_frames(1);
  QApplication::processEvents();
  EXPECT_EQ(field()->selectedText(), "Roof");
  // A second start while open is refused.
  EXPECT_FALSE(x->start_rename(row("Wall")));
  // Ends the open edit, so that teardown does not begin with the popup showing.
  x->_cancel_rename();
}

TEST_F(ExplorerRename, NearTheScreensBottomThePopupOpensAboveTheRow) {
  const QRect screen = x->window()->screen()->geometry();
  // Puts the window's top 80 px above the last line of the screen, so there is no room for the
  // popup below the row. On a screen from 0 to 1079 the window starts at 999.
  x->move(screen.left() + 20, screen.bottom() - 80);
  // The move has to take effect before the popup reads the row's place on screen.
  QApplication::processEvents();
  QTreeWidgetItem* world = x->world_row();
  QTreeWidgetItem* target = row("House");
  ASSERT_TRUE(world && x->start_rename(target));
  const QRect r = x->visualItemRect(target);
  // The popup's top is expected 92 px above the top of the row, where the usual place would be one
  // row height below it. The 2 px allow for a shift by the display server.
  EXPECT_NEAR(x->rename_popup()->geometry().top(), x->viewport()->mapToGlobal(r.topLeft()).y() - 92, 2);
  x->_cancel_rename();
}

TEST_F(ExplorerRename, EnterSendsTheTrimmedNameByRowKind) {
  // Each case gives the row, the typed text and the expected log. Only the outer blanks are cut,
  // so the one inside "Big Wall" stays, and markup characters pass through as typed.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Wall", "  Big Wall  ", "block_rename(b1, Big Wall)"},
      {"Door", "Front door", "script_rename(s1, Front door)"},
      {"House", "Home", "entity_rename(m1, Home)"},
      {"Lamp", "Lamp", "entity_rename(l1, Lamp)"},  // unchanged, sent all the same
      {"Roof", "   ", ""},                          // blanks: the name stays
      {"Post", "<b>Bold</b> & co", "block_rename(b5, <b>Bold</b> & co)"},
  };
  for (const auto& [name, typed, sent] : cases) {
    SCOPED_TRACE(name);
    log->clear();
    ASSERT_TRUE(x->start_rename(row(name)));
    // Only the log receives the request, so the rows keep their names and later cases still find
    // theirs.
    type_and_enter(QString::fromUtf8(typed));
    EXPECT_EQ(log->joined(), sent);
    // Holds for the blank name too: Enter closes the edit even when nothing is sent.
    EXPECT_FALSE(x->_editing);
    EXPECT_FALSE(x->rename_popup()->isVisible());
  }
}

TEST_F(ExplorerRename, EveryOtherWayOutEndsTheEditSilently) {
  // Each way gets the fixture and ends the edit by itself. The focus loss is sent as an event,
  // because real focus changes depend on the window system.
  const std::pair<const char*, std::function<void(ExplorerRename&)>> ways[] = {
      {"Escape",
       [](ExplorerRename& t) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(t.field(), &esc);
       }},
      {"Cancel", [](ExplorerRename& t) { t.x->rename_popup()->cancel_button()->click(); }},
      {"closed from outside", [](ExplorerRename& t) { t.x->rename_popup()->hide(); }},
      {"focus lost",
       [](ExplorerRename& t) {
         QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
         QApplication::sendEvent(t.field(), &out);
       }},
      {"rebuild", [](ExplorerRename& t) { t.w.show_in(*t.x); }},
      {"chunked rebuild",
       [](ExplorerRename& t) { t.x->update_all_chunked(t.w.entities, t.w.scripts, t.w.blocks, nullptr); }},
  };
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    // The chunked rebuild is not finished when its call returns. A new edit may start only once
    // _updating is false, or the unfinished rebuild could end it.
    ASSERT_TRUE(zvtest::pump_until([&] { return !x->_updating; }, 20));
    log->clear();
    ASSERT_TRUE(x->start_rename(row("Wall")));
    // The text differs from the name, so a commit by mistake would show in the log as
    // "block_rename(b1, Changed)".
    field()->setText("Changed");
    way(*this);
    EXPECT_FALSE(x->_editing);
    EXPECT_FALSE(x->rename_popup()->isVisible());
    // Enter after the end sends nothing either.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field(), &enter);
    EXPECT_TRUE(log->lines.isEmpty()) << log->joined().toStdString();
  }
  // The last case leaves a chunked rebuild running, which is finished here before teardown
  // destroys the tree.
  ASSERT_TRUE(zvtest::pump_until([&] { return !x->_updating; }, 20));
}

TEST_F(ExplorerRename, F2DoubleClickEnterAndTheMenuStartItOnObjectRowsOnly) {
  const std::pair<const char*, bool> rows[] = {{"Wall", true}, {"Door", true}, {"Hut", true},
                                               {"World", false}, {"Lighting", false}};
  for (const auto& [name, starts] : rows) {
    SCOPED_TRACE(name);
    // F2 and Return carry no position, so the click first makes this the row they act on.
    click(name);
    key(Qt::Key_F2);
    EXPECT_EQ(x->_editing, starts) << "F2";
    // A rename left open would make the next start be refused. On World and Lighting nothing was
    // started, so cancelling must also work without an open edit.
    x->_cancel_rename();

    // A double click reaches a widget as press, release and then the double click event, so the
    // first two are sent as well.
    mouse(QEvent::MouseButtonPress, on(row(name)));
    mouse(QEvent::MouseButtonRelease, on(row(name)));
    mouse(QEvent::MouseButtonDblClick, on(row(name)));
    EXPECT_EQ(x->_editing, starts) << "double click";
    x->_cancel_rename();

    key(Qt::Key_Return);
    EXPECT_EQ(x->_editing, starts) << "Enter";
    x->_cancel_rename();

    mouse(QEvent::MouseButtonPress, on(row(name)), Qt::RightButton);
    x->context_menu()->hide();
    // Rename is enabled on World and Lighting too, so it is the handler that has to refuse them.
    x->_on_context_menu_id_pressed(SceneExplorer::M_RENAME);
    EXPECT_EQ(x->_editing, starts) << "menu";
    x->_cancel_rename();
  }
  // filter keeps the lines that contain "rename", so the selection requests of the clicks are
  // ignored while each kind of rename request, the dialog one included, would be caught.
  EXPECT_TRUE(log->lines.filter("rename").isEmpty());
}

// --- drag and drop

class ExplorerDrag : public ExplorerInput {
public:
  void drop(const QStringList& ids, const char* onto) {
    // The payload goes straight to the drop handler without a real drag. A null row stands for
    // empty space.
    ExplorerDragPayload p;
    p.ids = ids;
    x->drop_payload(p, onto ? row(onto) : nullptr);
  }
};

TEST_F(ExplorerDrag, ADragCarriesThePressedRowOrTheWholeSelection) {
  // The prefix tells the kind of object: "S:" for a script, "E:" for an entity and none for a
  // block.
  EXPECT_EQ(x->drag_ids_for(row("Door")), QStringList({"S:s1"}));  // not selected: itself
  EXPECT_TRUE(x->drag_ids_for(row("Lighting")).isEmpty());
  EXPECT_TRUE(x->drag_ids_for(nullptr).isEmpty());
  // The rows are clicked in another order than they stand in the tree, so the result below shows
  // that the order comes from the rows and not from the clicks.
  for (const char* name : {"Floor", "Door", "House", "Lighting"}) click(name, Qt::ControlModifier);
  // In row order, World and Lighting giving nothing.
  EXPECT_EQ(x->drag_ids_for(row("Floor")), QStringList({"E:m1", "S:s1", "b3"}));
  EXPECT_EQ(x->drag_ids_for(row("Roof")), QStringList({"b2"}));  // a row outside the selection
  EXPECT_EQ(SceneExplorer::drag_preview_text(3), "3 object(s)");
}

TEST_F(ExplorerDrag, TheDropTargetGivesTheNewParent) {
  // Only the record moves to Hut; the row stays under Wall because nothing is rebuilt. A drop on
  // Door must therefore give m2, which shows that a script's parent is read from the records.
  w.scripts[0] = QVariantMap{{"Id", "s1"}, {"Name", "Door"}, {"ParentId", "m2"}};  // the record says Hut
  x->scripts = w.scripts;
  const std::pair<const char*, const char*> cases[] = {
      {"House", "m1"}, {"Floor", "b3"}, {"Lamp", "l1"}, {"Door", "m2"},
      {"World", ""},   {"Lighting", ""}, {nullptr, ""}};
  for (const auto& [onto, parent] : cases) {
    SCOPED_TRACE(onto ? onto : "empty space");
    log->clear();
    drop({"b5", "S:s3"}, onto);
    // Blocks, entities and lights become the parent themselves, while World, Lighting and empty
    // space all give the top level, written as an empty id.
    EXPECT_EQ(log->joined(), QStringLiteral("reparent(b5 S:s3 -> %1)").arg(parent));
  }
  // A script whose record is gone: top level.
  x->scripts.clear();
  log->clear();
  drop({"b5"}, "Door");
  EXPECT_EQ(log->joined(), "reparent(b5 -> )");
}

TEST_F(ExplorerDrag, ObjectsDroppedIntoTheirOwnSubtreeAreLeftOut) {
  // An object must not end up inside itself, so its id is taken out when the new parent is the
  // object or lies below it. Dropping m1 on Door gives parent b1, which is in m1, so nothing
  // remains and no request is sent. In the mixed case only m1 is dropped from the list, and b3 and
  // s3 still move.
  const std::tuple<QStringList, const char*, const char*> cases[] = {
      {{"E:m1"}, "Wall", ""},                          // a model onto its own block
      {{"E:m1"}, "House", ""},                         // onto itself
      {{"E:m1"}, "Crate", ""},                         // two levels down, through the folder
      {{"E:m1"}, "Door", ""},                          // a script in it: its parent is in the model
      {{"b1"}, "Lamp", ""},                            // a block onto its own light
      {{"E:m1", "b3", "S:s3"}, "Wall", "reparent(b3 S:s3 -> b1)"},
      {{"E:f1"}, "House", "reparent(E:f1 -> m1)"},     // into its own parent is fine
      {{"E:m2"}, "Roof", "reparent(E:m2 -> b2)"},
  };
  for (const auto& [ids, onto, sent] : cases) {
    SCOPED_TRACE(testing::Message() << ids.join(' ').toStdString() << " onto " << onto);
    log->clear();
    // The tree never changes between cases, since a reparent is only logged.
    drop(ids, onto);
    EXPECT_EQ(log->joined(), sent);
  }
}

TEST_F(ExplorerDrag, OnlyTheTreesOwnPayloadIsTaken) {
  ExplorerDragPayload p;
  p.ids = {"b5"};
  // The caller owns the new mime object, so it is held in a unique_ptr.
  std::unique_ptr<QMimeData> ours(p.to_mime());
  EXPECT_TRUE(x->accepts_drop(ours.get(), x.get()));
  // Another object of the same program, to show that the right data is not enough: the drag must
  // also have started in this tree.
  QObject stranger;
  EXPECT_FALSE(x->accepts_drop(ours.get(), &stranger));
  EXPECT_FALSE(x->accepts_drop(ours.get(), nullptr));  // from another program

  // In turn: no JSON at all, a foreign type, no ids, an id that is a number, and an array in place
  // of an object.
  const QByteArray bad[] = {"not json", R"({"type":"other","ids":["b5"]})", R"({"type":"explorer_reparent"})",
                            R"({"type":"explorer_reparent","ids":[1]})", R"(["explorer_reparent"])"};
  for (const QByteArray& data : bad) {
    QMimeData m;
    // The data goes under the correct format name, so only its content can be the reason for the
    // refusal.
    m.setData(ExplorerDragPayload::MIME_TYPE, data);
    EXPECT_FALSE(x->accepts_drop(&m, x.get())) << data.toStdString();
  }
  QMimeData text;
  // The content is valid but offered as plain text, so the explorer's own format is absent.
  text.setText(R"({"type":"explorer_reparent","ids":["b5"]})");
  EXPECT_FALSE(x->accepts_drop(&text, x.get()));

  ExplorerDragPayload back;
  // Reading back what to_mime wrote must give the same type and ids, so the two functions have to
  // change together.
  ASSERT_TRUE(ExplorerDragPayload::from_mime(ours.get(), back));
  EXPECT_EQ(back.type, "explorer_reparent");
  EXPECT_EQ(back.ids, QStringList({"b5"}));

  // A drop arriving from outside the program is refused before it is read.
  QDropEvent ev(QPointF(on(row("House"))), Qt::MoveAction, ours.get(), Qt::LeftButton, Qt::NoModifier);
  // No drag is running in this program, so the event has no source object even though its data is
  // the tree's own.
  QApplication::sendEvent(x->viewport(), &ev);
  EXPECT_FALSE(ev.isAccepted());
  EXPECT_TRUE(log->lines.isEmpty());
}

}  // namespace
