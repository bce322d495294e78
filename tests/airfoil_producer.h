// Airfoil files made during the test run by a real producer: Debian's xfoil, through
// tests/producers/make_airfoils.py.
#pragma once

#include "python_script.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex::test {

// Writes naca2412_selig.dat (by xfoil) and naca2412_lednicer.dat (the same points) into
// `folder`; a failure says why (xfoil missing: run scripts/install-deps).
inline ::testing::AssertionResult makeAirfoils(const std::string& folder) {
    const ScriptRun run =
        runPythonScript(KORVEX_AIRFOIL_PRODUCER, {folder}, folder + "/producer.txt");
    if (run.status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "making the airfoils failed (xfoil comes with scripts/install-deps):\n"
           << run.output;
}

} // namespace korvex::test
