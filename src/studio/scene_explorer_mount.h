#pragma once

class EditorUIBuilder;
class QLineEdit;
class QWidget;
class SceneExplorer;

// The explorer's search field across the panel below its title.
QLineEdit* make_explorer_search_field(QWidget* panel);

// The tree's own block rows, "Save to JSON" and block add, to the controller.
void connect_explorer_block_signals(EditorUIBuilder& builder, SceneExplorer* explorer);

// Every other request of the explorer to its handler of the controller.
void connect_explorer_signals(EditorUIBuilder& builder, SceneExplorer* explorer);
