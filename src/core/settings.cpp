#include "core/settings.h"

#include "core/ini_file.h"

const std::vector<SettingKey>& AllSettings() {
  using namespace Setting;
  static const std::vector<SettingKey> all{
      MaxFps, Fullscreen, WaitForRetrace, BitDepth, ResolutionX, ResolutionY, RenderThreads,
      RunCount, UserName, StandardPalette, SortOrder1, DeepZoom,
      CharsHorz, CharsVert, CharResizingMethod, FontName, Palette, BackgroundColor, EnableTui,
      TuiColorForeground, TuiColorBackground, ClearCache,
      RoomBgColorR, RoomBgColorG, RoomBgColorB, RoomFrameColorR, RoomFrameColorG, RoomFrameColorB,
      RoomFrameWidth, RoomStandardWall,
      RenderBitmapWidth, RenderBitmapHeight, RenderCorrectAspectRatio, RenderAntialiasing,
      RenderMedianFilter, RenderLogo, RenderImageFormat, RenderSaveHeightmap,
      VideoFrameWidth, VideoFrameHeight, VideoFps, VideoCorrectAspectRatio, VideoAntialiasing,
      VideoMedianFilter, VideoLogo, VideoColorCycle, VideoDeleteTempFiles, VideoQuality, VideoCodec,
      VideoZoomSeconds,
      WallpaperCorrectAspectRatio, WallpaperAntialiasing, WallpaperMedianFilter,
      TerrainShowHelp,
  };
  return all;
}

std::string SettingString(const SettingKey& s, const std::string& settingsPath) {
  return ReadString(s.section, s.key, s.def, settingsPath);
}

int SettingInt(const SettingKey& s, const std::string& settingsPath) {
  return ReadInt(s.section, s.key, s.def, settingsPath);
}

double SettingDouble(const SettingKey& s, const std::string& settingsPath) {
  return ReadDouble(s.section, s.key, s.def, settingsPath);
}

int SetSetting(const SettingKey& s, const std::string& value, const std::string& settingsPath) {
  return WriteString(s.section, s.key, value, settingsPath);
}

int SetSettingInt(const SettingKey& s, int value, const std::string& settingsPath) {
  return WriteInt(s.section, s.key, value, settingsPath);
}

int SetSettingDouble(const SettingKey& s, double value, const std::string& settingsPath) {
  return WriteDouble(s.section, s.key, value, settingsPath);
}
