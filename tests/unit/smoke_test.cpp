/*
 * One test, which passes once program_directory.h compiles and the program runs.
 */
#include <gtest/gtest.h>

#include "program_directory.h"

TEST(Smoke, Builds) { SUCCEED(); }
