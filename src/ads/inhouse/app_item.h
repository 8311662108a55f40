#pragma once
// AppItem: one promoted app of a catalogue (in the video list, IconUrl is the video's address).

#include <string>

struct AppItem {
  std::string AppTitle;
  std::string IconUrl;
  /// The store package identifier; checked to be one before it names any file.
  std::string Id;
  friend bool operator==(const AppItem&, const AppItem&) = default;
};
