// The one list of settings: every section, key and default of Mirabo.ini.
//
// Code reads a setting through its constant here, so a key's name and default are written in
// exactly one place. Values are not cached: each call reads the file (see core/ini_file.h).
#pragma once

#include <string>
#include <vector>

struct SettingKey {
  const char* section;
  const char* key;
  const char* def;  // as read: integers like "60", reals like "1.0"
};

namespace Setting {
// GENERAL
inline constexpr SettingKey MaxFps{"GENERAL", "MAX_FPS", "60"};
inline constexpr SettingKey Fullscreen{"GENERAL", "FULLSCREEN", "1"};
inline constexpr SettingKey WaitForRetrace{"GENERAL", "WAIT_FOR_RETRACE", "1"};
inline constexpr SettingKey BitDepth{"GENERAL", "BIT_DEPTH", "0"};
inline constexpr SettingKey ResolutionX{"GENERAL", "RESOLUTION_X", "0"};
inline constexpr SettingKey ResolutionY{"GENERAL", "RESOLUTION_Y", "0"};
inline constexpr SettingKey RenderThreads{"GENERAL", "RENDER_THREADS", "0"};  // below 1: detect
inline constexpr SettingKey RunCount{"GENERAL", "RUN_COUNT", "0"};
inline constexpr SettingKey UserName{"GENERAL", "USER_NAME", ""};
// Below the palette folder, stored with a backslash separator.
inline constexpr SettingKey StandardPalette{"GENERAL", "STANDARD_PALETTE", "FractInt\\Royal.MAP"};
inline constexpr SettingKey SortOrder1{"GENERAL", "SORT_ORDER_1", "0"};
// 1: formulas with a deep path zoom on below double's precision; 0: every view stops there.
inline constexpr SettingKey DeepZoom{"GENERAL", "DEEP_ZOOM", "1"};

// EXPLORE_MODE
inline constexpr SettingKey CharsHorz{"EXPLORE_MODE", "CHARS_HORZ", "80"};
inline constexpr SettingKey CharsVert{"EXPLORE_MODE", "CHARS_VERT", "50"};
inline constexpr SettingKey CharResizingMethod{"EXPLORE_MODE", "CHAR_RESIZING_METHOD", "3"};
inline constexpr SettingKey FontName{"EXPLORE_MODE", "FONT_NAME", "ASCII.fon"};
inline constexpr SettingKey Palette{"EXPLORE_MODE", "PALETTE", "EGA.dat"};
inline constexpr SettingKey BackgroundColor{"EXPLORE_MODE", "BACKGROUND_COLOR", "0"};
inline constexpr SettingKey EnableTui{"EXPLORE_MODE", "ENABLE_TUI", "1"};
inline constexpr SettingKey TuiColorForeground{"EXPLORE_MODE", "TUI_COLOR_FOREGROUND", "0"};
inline constexpr SettingKey TuiColorBackground{"EXPLORE_MODE", "TUI_COLOR_BACKGROUND", "7"};
inline constexpr SettingKey ClearCache{"EXPLORE_MODE", "CLEAR_CACHE", "1"};

// PALETTE_ROOM
inline constexpr SettingKey RoomBgColorR{"PALETTE_ROOM", "BG_COLOR_R", "32"};
inline constexpr SettingKey RoomBgColorG{"PALETTE_ROOM", "BG_COLOR_G", "32"};
inline constexpr SettingKey RoomBgColorB{"PALETTE_ROOM", "BG_COLOR_B", "32"};
inline constexpr SettingKey RoomFrameColorR{"PALETTE_ROOM", "FRAME_COLOR_R", "196"};
inline constexpr SettingKey RoomFrameColorG{"PALETTE_ROOM", "FRAME_COLOR_G", "196"};
inline constexpr SettingKey RoomFrameColorB{"PALETTE_ROOM", "FRAME_COLOR_B", "64"};
inline constexpr SettingKey RoomFrameWidth{"PALETTE_ROOM", "FRAME_WIDTH", "1.0"};
inline constexpr SettingKey RoomStandardWall{"PALETTE_ROOM", "STANDARD_WALL", ""};  // plain wall

// RENDER_TO_FILE
inline constexpr SettingKey RenderBitmapWidth{"RENDER_TO_FILE", "BITMAP_WIDTH", "1920"};
inline constexpr SettingKey RenderBitmapHeight{"RENDER_TO_FILE", "BITMAP_HEIGHT", "1080"};
inline constexpr SettingKey RenderCorrectAspectRatio{"RENDER_TO_FILE", "CORRECT_ASPECT_RATIO", "1"};
inline constexpr SettingKey RenderAntialiasing{"RENDER_TO_FILE", "ANTIALIASING", "0"};
inline constexpr SettingKey RenderMedianFilter{"RENDER_TO_FILE", "MEDIAN_FILTER", "2"};
inline constexpr SettingKey RenderLogo{"RENDER_TO_FILE", "LOGO", "1"};
inline constexpr SettingKey RenderImageFormat{"RENDER_TO_FILE", "IMAGE_FORMAT", "0"};
inline constexpr SettingKey RenderSaveHeightmap{"RENDER_TO_FILE", "SAVE_HEIGHTMAP", "1"};

// RENDER_TO_AVI
inline constexpr SettingKey VideoFrameWidth{"RENDER_TO_AVI", "FRAME_WIDTH", "720"};
inline constexpr SettingKey VideoFrameHeight{"RENDER_TO_AVI", "FRAME_HEIGHT", "576"};
inline constexpr SettingKey VideoFps{"RENDER_TO_AVI", "FPS", "25"};
inline constexpr SettingKey VideoCorrectAspectRatio{"RENDER_TO_AVI", "CORRECT_ASPECT_RATIO", "1"};
inline constexpr SettingKey VideoAntialiasing{"RENDER_TO_AVI", "ANTIALIASING", "0"};
inline constexpr SettingKey VideoMedianFilter{"RENDER_TO_AVI", "MEDIAN_FILTER", "0"};
inline constexpr SettingKey VideoLogo{"RENDER_TO_AVI", "LOGO", "1"};
inline constexpr SettingKey VideoColorCycle{"RENDER_TO_AVI", "COLOR_CYCLE", "0"};
inline constexpr SettingKey VideoDeleteTempFiles{"RENDER_TO_AVI", "DELETE_TEMP_FILES", "1"};
inline constexpr SettingKey VideoQuality{"RENDER_TO_AVI", "QUALITY", "1"};
inline constexpr SettingKey VideoCodec{"RENDER_TO_AVI", "VIDEO_CODEC", "2"};
// The length of a zoom movie made in the video dialog, in seconds.
inline constexpr SettingKey VideoZoomSeconds{"RENDER_TO_AVI", "ZOOM_MOVIE_SECONDS", "10"};

// SET_AS_WALLPAPER
inline constexpr SettingKey WallpaperCorrectAspectRatio{"SET_AS_WALLPAPER", "CORRECT_ASPECT_RATIO", "1"};
inline constexpr SettingKey WallpaperAntialiasing{"SET_AS_WALLPAPER", "ANTIALIASING", "1"};
inline constexpr SettingKey WallpaperMedianFilter{"SET_AS_WALLPAPER", "MEDIAN_FILTER", "0"};

// TERRAIN_MODE
inline constexpr SettingKey TerrainShowHelp{"TERRAIN_MODE", "SHOW_HELP", "1"};
}  // namespace Setting

// Every setting above, in the order of the sections of Mirabo.ini.
const std::vector<SettingKey>& AllSettings();

std::string SettingString(const SettingKey& s, const std::string& settingsPath);
int SettingInt(const SettingKey& s, const std::string& settingsPath);
double SettingDouble(const SettingKey& s, const std::string& settingsPath);

// Nonzero on success; a comment after the old value stays in place.
int SetSetting(const SettingKey& s, const std::string& value, const std::string& settingsPath);
int SetSettingInt(const SettingKey& s, int value, const std::string& settingsPath);
int SetSettingDouble(const SettingKey& s, double value, const std::string& settingsPath);
