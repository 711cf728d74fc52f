#pragma once

namespace kelm::GuideGeometry {

// The guide grid's measures, in logical pixels. The time axis is laid out in minutes and drawn
// at PixelsPerMinute, so a 30-minute slot is SlotWidth wide.
inline constexpr int PixelsPerMinute = 4;
inline constexpr int SlotWidth = 120;
inline constexpr int RowHeight = 60;
inline constexpr int TimeHeaderHeight = 50;
inline constexpr int ChannelColumnWidth = 100;
inline constexpr int HeaderPanelHeight = 250;
inline constexpr int PreviewWidth = 400;
inline constexpr int PreviewHeight = 225;
// Cells at least this long show their times under the title.
inline constexpr int TimeLineMinutes = 20;

} // namespace kelm::GuideGeometry
