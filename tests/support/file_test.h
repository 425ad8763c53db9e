// A test in a fresh current directory whose injected file faults are cleared afterwards, and the
// error code a step raises.
#pragma once

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/run_error.h"
#include "support/temp_dir.h"

namespace zebri::testing {

// The RunError code the step raises, 0 when it succeeds.
int CodeOf(auto&& step) {
  try {
    step();
  } catch (const RunError& e) { return e.code; }
  return 0;
}

class FileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    InjectFileFault(FileOp::Read, 0, 0);
    InjectFileFault(FileOp::Write, 0, 0);
  }
  TempDir dir;
};

}  // namespace zebri::testing
