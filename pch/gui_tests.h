#pragma once
// The headers compiled once into the GUI test program's precompiled header (DS_TEST_PCH with
// DS_PCH and clang): the GUI library's, GoogleTest's with its mocks, Qt's test library and the
// test helpers most test files use.

#include "gui.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
