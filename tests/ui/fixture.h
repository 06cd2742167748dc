// A scripted backend installed for one test; failures it sees fail the test.
#pragma once
#include <gtest/gtest.h>

#include "testing/ui/scripted_backend.h"
#include "ui/ui.h"

class ScriptedTest : public ::testing::Test {
 protected:
  ScriptedTest() : use_(backend) {
    backend.SetFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
  }
  void TearDown() override {
    ui::PumpPending();
    ui::WaitForThreads();
    EXPECT_EQ(backend.OffUiThreadCalls(), 0) << "the backend heard of a change on a worker thread";
  }
  ui::ScriptedBackend backend;

 private:
  ui::ScopedBackend use_;
};
