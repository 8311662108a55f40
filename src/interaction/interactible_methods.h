#pragma once

/// What the action button can call on an aimed object.
class InteractibleMethods {
 public:
  virtual ~InteractibleMethods() = default;
  virtual void Execute() = 0;
  virtual void ShowMessage() = 0;
};
