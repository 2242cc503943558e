#pragma once
// Including this from any test file starts the library before the program's tests and
// stops it after them.
#include <gtest/gtest.h>

#include "scriptcore/InitTerm.h"

namespace QzCore::testing {

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { QzCore::InitTerm::init(); }
    void TearDown() override { QzCore::InitTerm::exit(); }
};

inline ::testing::Environment* const gLibraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

}  // namespace QzCore::testing
