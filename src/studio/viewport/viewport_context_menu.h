#pragma once

#include <array>

// The ids of the 3D view's right-click menu and its Add sub-menu. The
// Studio controller offers the same numbers as its own constants.
namespace viewport_menu {

inline constexpr int COPY = 1;
inline constexpr int PASTE = 2;
inline constexpr int CUT = 3;
inline constexpr int DUPLICATE = 4;
inline constexpr int RENAME = 5;
inline constexpr int REMOVE = 6;
inline constexpr int GROUP = 8;
inline constexpr int ADD_MENU = 999;
// Plus the shape's place in SHAPES.
inline constexpr int ADD_BASE = 100;
inline constexpr int SCRIPT = 200;
inline constexpr int MODEL = 201;
// The component kinds take their own menu ids (world/component_kinds.h).

// The shapes the editor inserts, in the order of their ids.
inline constexpr std::array<const char*, 8> SHAPES{"Cube",  "Sphere",     "Cylinder",  "Wedge",
                                                   "Torus", "SpawnBlock", "SeatBlock", "Sculpture"};

inline constexpr const char* POPUP_NAME = "ViewportContextMenu";
inline constexpr const char* ADD_SUB_NAME = "ViewportAddSub";

}  // namespace viewport_menu
