#pragma once
// The headers compiled once into the precompiled header all model test programs share
// (DS_TEST_PCH with DS_PCH and clang): GoogleTest, the model library's common headers and the
// test helpers most test files use.

#include "model.h"
#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>
