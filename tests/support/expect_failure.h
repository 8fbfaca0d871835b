#pragma once

#include <gtest/gtest.h>

#include "failures/failure.h"

/// Expects `statement` to raise numbered failure `number`.
#define EXPECT_FAILURE(statement, number)                                              \
  do {                                                                                 \
    try {                                                                              \
      statement;                                                                       \
      ADD_FAILURE() << "expected failure " << (number) << " from: " #statement;        \
    } catch (const ::kelmar::Failure& failure_) {                                      \
      EXPECT_EQ(failure_.code(), (number)) << failure_.what() << " from: " #statement; \
    }                                                                                  \
  } while (false)
