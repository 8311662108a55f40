#pragma once

/// The instruments; the values are fixed because scenes store them as numbers.
enum class ToolsTitles {
  waterGun = 0,
  Stiching_Gun = 1,
  Gun1 = 2,
  Gun2 = 3,
  BeardSpray = 4,
  Tweezer = 5,
  Scalpel = 6,
  Scanner = 7,
  None = 8
};

inline bool IsGun(ToolsTitles t) { return t == ToolsTitles::Gun1 || t == ToolsTitles::Gun2; }
