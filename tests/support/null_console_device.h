#pragma once

#include <string_view>

#include "console/console.h"

namespace kelmar::testing {

/// A console device that shows nothing: tests read the Console's own cells.
class NullConsoleDevice : public ConsoleDevice {
 public:
  void ShowScreen(const Console&) override {}
  void WriteOutput(std::string_view) override {}
  void Bell() override {}
};

}  // namespace kelmar::testing
