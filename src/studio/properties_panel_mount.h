#pragma once

class EditorUIBuilder;
class PropertiesPanel;

// Makes the properties panel in the frame's Properties area, wired to the
// controller; the one already made when there is one.
PropertiesPanel* mount_properties_panel(EditorUIBuilder& builder);
