#pragma once
// A test suite against the course-server double with two signing keys made for the run: `key`, the one the
// studio is told to trust, and `other_key`, one it is not. Outside the network namespace every test is skipped.
#include <gtest/gtest.h>

#include "support/course_server.h"
#include "support/signing.h"

class SignedServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (CourseServer::available()) server = new CourseServer();
    key = new SigningKey();
    other_key = new SigningKey();
  }
  static void TearDownTestSuite() {
    delete server;
    delete key;
    delete other_key;
    server = nullptr;
    key = nullptr;
    other_key = nullptr;
  }
  // Derived suites call this first and return at once when `IsSkipped()`.
  void SetUp() override {
    if (!server) GTEST_SKIP() << "needs tests/netns-run.sh";
    server->clear();
  }

  static inline CourseServer* server = nullptr;
  static inline SigningKey* key = nullptr;
  static inline SigningKey* other_key = nullptr;
};
