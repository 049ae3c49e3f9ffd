#pragma once

class EditorUIBuilder;
class StudioUI;

// Makes the Studio window controller as the child "StudioUI", wired to the
// controller; the one already made when there is one.
StudioUI* mount_studio_ui(EditorUIBuilder& builder);
