#pragma once

class EditorUIBuilder;
class SceneExplorer;

// Puts the scene explorer into the frame's Explorer panel, fills it from the
// world model and hands it to the world-scene hub. Once per controller; gives
// the explorer already there on a second call, null without a frame.
SceneExplorer* mount_scene_explorer(EditorUIBuilder& builder);

// Connects the explorer's requests to the controller's handlers.
void connect_explorer_signals(EditorUIBuilder& builder, SceneExplorer* explorer);
